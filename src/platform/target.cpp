/*
 * Two fixed targets, each built once as a function-local static and returned by reference, so
 * every caller shares the same object.
 */
#include "platform/target.h"

namespace platform {

const Target& windows_x64() {
  static const Target target{"windows", {"amd64", "x86_64"}, "windows", "64",
                             {":natives-windows-x86", ":natives-windows-arm64"}, ';'};
  return target;
}

const Target& linux_x64() {
  // Linux joins class path entries with ':' and Windows with ';'; each lists its own foreign
  // natives suffixes.
  static const Target target{"linux", {"amd64", "x86_64"}, "linux", "64",
                             {":natives-linux-x86", ":natives-linux-arm32", ":natives-linux-arm64"}, ':'};
  return target;
}

}  // namespace platform
