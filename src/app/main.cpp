/*
 * Program entry: hands every command-line word, program name first, to startup::run.
 */
#include "app/startup.h"

int main(int argc, char** argv) { startup::run(std::vector<std::string>(argv, argv + argc)); }
