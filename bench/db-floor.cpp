// The database's own rate for one route's statements, the floor bench/local-api.sh sets each route beside:
// CONNECTIONS threads, each on its own connection, run the statements of the file (one a line, as the
// server sent them) in a loop for SECONDS and fetch every row; one round is the whole file once. First
// each statement is prepared and executed in one round trip and closed ("direct"), then each is prepared
// once and only executed again, as the launcher's connections keep their statements ("reused"). Prints
// "direct <rounds/s> reused <rounds/s>". Connects with DB_HOST, DB_PORT, DB_USER, DB_PASSWORD and DB_NAME.
// Usage: bench_db-floor STATEMENTS_FILE CONNECTIONS SECONDS
#include <mysql.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::vector<std::string> read_statements(const char* file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

MYSQL* connect() {
  MYSQL* mysql = mysql_init(nullptr);
  const std::string host = env_or("DB_HOST", "127.0.0.1"), user = env_or("DB_USER", "root"),
                    password = env_or("DB_PASSWORD", ""), name = env_or("DB_NAME", "");
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(mysql, host.c_str(), user.c_str(), password.c_str(), name.c_str(),
                          static_cast<unsigned>(std::stoul(env_or("DB_PORT", "3306"))), nullptr, 0)) {
    std::fprintf(stderr, "db-floor: %s\n", mysql_error(mysql));
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

// Executes a prepared statement and reads its rows as the server's client library would.
bool run(MYSQL_STMT* statement) {
  if (mysql_stmt_execute(statement) != 0) return false;
  if (mysql_stmt_field_count(statement) > 0) {
    if (mysql_stmt_store_result(statement) != 0) return false;
    while (mysql_stmt_fetch(statement) == 0) {
    }
    mysql_stmt_free_result(statement);
  }
  return true;
}

// Prepares and executes in one round trip, reads the rows and closes the statement.
bool run_direct(MYSQL* mysql, const std::string& text) {
  MYSQL_STMT* statement = mysql_stmt_init(mysql);
  unsigned no_params = 0;
  mysql_stmt_attr_set(statement, STMT_ATTR_PREBIND_PARAMS, &no_params);
  bool ok = mariadb_stmt_execute_direct(statement, text.c_str(), text.size()) == 0;
  if (ok && mysql_stmt_field_count(statement) > 0) {
    ok = mysql_stmt_store_result(statement) == 0;
    while (ok && mysql_stmt_fetch(statement) == 0) {
    }
  }
  if (!ok) std::fprintf(stderr, "db-floor: %s in %s\n", mysql_stmt_error(statement), text.c_str());
  mysql_stmt_close(statement);
  return ok;
}

// One connection's loop, every statement prepared anew each time; counts whole rounds until the deadline.
void direct_worker(const std::vector<std::string>& texts, Clock::time_point deadline, std::atomic<long>& rounds,
                   std::atomic<bool>& failed) {
  MYSQL* mysql = connect();
  if (!mysql) {
    failed = true;
    return;
  }
  while (!failed && Clock::now() < deadline) {
    for (const std::string& text : texts) {
      if (!run_direct(mysql, text)) {
        failed = true;
        break;
      }
    }
    if (!failed) ++rounds;
  }
  mysql_close(mysql);
}

// One connection's loop, every statement prepared once; counts whole rounds until the deadline.
void reused_worker(const std::vector<std::string>& texts, Clock::time_point deadline, std::atomic<long>& rounds,
                   std::atomic<bool>& failed) {
  MYSQL* mysql = connect();
  if (!mysql) {
    failed = true;
    return;
  }
  std::vector<MYSQL_STMT*> statements;
  for (const std::string& text : texts) {
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(statement, text.c_str(), text.size()) != 0) {
      std::fprintf(stderr, "db-floor: %s in %s\n", mysql_stmt_error(statement), text.c_str());
      failed = true;
    }
    statements.push_back(statement);
  }
  while (!failed && Clock::now() < deadline) {
    for (MYSQL_STMT* statement : statements) {
      if (!run(statement)) {
        std::fprintf(stderr, "db-floor: %s\n", mysql_stmt_error(statement));
        failed = true;
        break;
      }
    }
    if (!failed) ++rounds;
  }
  for (MYSQL_STMT* statement : statements) mysql_stmt_close(statement);
  mysql_close(mysql);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_db-floor STATEMENTS_FILE CONNECTIONS SECONDS\n");
    return 2;
  }
  const std::vector<std::string> texts = read_statements(argv[1]);
  const int connections = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  if (texts.empty() || connections < 1 || seconds <= 0) {
    std::fprintf(stderr, "db-floor: no statements, connections or time\n");
    return 2;
  }
  const auto rate = [&](auto worker) -> double {
    std::atomic<long> rounds{0};
    std::atomic<bool> failed{false};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
      threads.emplace_back([&] {
        try {
          worker(texts, deadline, rounds, failed);
        } catch (...) {
          failed = true;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    if (failed) return -1;
    return static_cast<double>(rounds) / std::chrono::duration<double>(Clock::now() - start).count();
  };
  const double direct = rate(direct_worker);
  const double reused = rate(reused_worker);
  if (direct < 0 || reused < 0) return 1;
  std::printf("direct %.0f reused %.0f\n", direct, reused);
  return 0;
}
