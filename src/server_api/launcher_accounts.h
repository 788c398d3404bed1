// The account, sign-on and profile routes as the web account services ask them in process.
#pragma once

#include "services/local_accounts.h"

namespace server_api {

zarno_api::LocalAccounts launcher_accounts();

}  // namespace server_api
