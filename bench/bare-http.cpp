// The floor of bench/local-api.sh's "/health": a bare cpp-httplib server with the local API's connection
// settings (read time-out, keep-alive time and count, no delayed small writes) answering GET "/health"
// with the bytes of the file given. Prints "port N" and serves until its standard input closes.
// Usage: bench_bare-http BODY_FILE
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_bare-http BODY_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  const std::string answer = body.str();
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(256); };  // the local API serves 256 at once
  server.set_read_timeout(5);
  server.set_keep_alive_timeout(3);
  server.set_keep_alive_max_count(100);
  server.set_tcp_nodelay(true);
  server.Get("/health", [&answer](const httplib::Request&, httplib::Response& res) {
    res.set_content(answer, "application/json; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port < 0) return 1;
  std::thread listener([&server] {
    try {
      server.listen_after_bind();
    } catch (...) {
      std::fprintf(stderr, "bare-http: the listener failed\n");
    }
  });
  std::cout << "port " << port << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  listener.join();
  return 0;
}
