// The launcher database's own tables, made sure of once when the local API server starts.
#pragma once

namespace server_api {

// Creates the missing tables and adds missing columns on one pooled connection, every statement allowed
// to fail; logs that the check ran. Returns silently when the database cannot be reached.
void init_database_schema();

}  // namespace server_api
