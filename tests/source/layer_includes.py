#!/usr/bin/env python3
"""Fails when a source includes a layer it does not name, or includes by a path the check cannot hold.

The include roots let a folder see what the folders it uses see in turn, and a relative include is
found beside the including file: neither keeps a folder to its own USES list. The uses file comes from
the build, one line a folder: the folder (relative to the source tree), a colon, the layers it uses.

Sources are read as the preprocessor's first phases read them (line splices joined, comments made
blanks, `%:` as `#`), so no include hides in a comment, a raw string or a split line. An include is held
to the list only when written as a plain name on its directive's own line (`#include "core/config.h"`,
`#include <string>`); every other form is refused: a macro (but a system header's, SYSTEM_MACROS), a
comment or a line splice before the name, a digraph, `./`, `..` and absolute paths.

Usage: layer_includes.py SOURCE_DIR USES_FILE
       layer_includes.py --self-test
"""

import bisect
import functools
import os
import re
import sys
import tempfile

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inl")
# Relative includes are refused wherever a layer or the setup program keeps its sources.
RELATIVE_FREE_FOLDERS = ("src", "setup")
# Macros a system header defines for its own headers, as FreeType does; our sources may not define them.
SYSTEM_MACROS = {"FT_FREETYPE_H"}
# GCC reads all three as includes.
INCLUDE_DIRECTIVES = {"include", "include_next", "import"}
DIRECTIVE_STARTS = ("#", "%:")

# GCC also joins a backslash that only blanks separate from the line's end.
SPLICE = re.compile(r"\\[ \t\f\v]*\n$")
# Preprocessing tokens as far as finding directives needs them.
TOKEN = re.compile(r"""
    (?P<blank>[ \t\f\v\r]+ | //[^\n]* | /\*.*?(?:\*/|\Z))
  | (?P<newline>\n)
  | (?P<raw>(?:u8|[uUL])?R"(?P<delimiter>[^()\\ \t\f\v\n"]{0,16})\(.*?(?:\)(?P=delimiter)"|\Z))
  | (?P<literal>(?:u8|[uUL])?(?:"(?:[^"\\\n]|\\.)*"?|'(?:[^'\\\n]|\\.)*'?))
  | (?P<number>\.?\d(?:[eEpP][+-]|'\w|[\w.])*)
  | (?P<word>[^\W\d]\w*)
  | (?P<digraph>%:)
  | (?P<other>.)
""", re.VERBOSE | re.DOTALL)
# Right after an include directive `<...>` is one token, a header name: no comment starts inside it.
HEADER_NAME = re.compile(r"[ \t\f\v\r]*(<[^>\n]*>)")
# The forms held to the list, each read from the directive's own line.
PLAIN_INCLUDE = re.compile(r'[ \t]*#[ \t]*include[ \t]*("[^"\n]*"|<[^>\n]*>)')
SYSTEM_MACRO_INCLUDE = re.compile(r"[ \t]*#[ \t]*include[ \t]+(\w+)")


def physical_lines(text):
    return text.split("\n")


def spliced(text):
    """The text with its line splices joined, and where each physical line starts in it."""
    lines = physical_lines(text)
    parts, starts, length = [], [], 0
    for number, line in enumerate(lines):
        starts.append(length)
        ended = line + "\n" if number < len(lines) - 1 else line
        joined = SPLICE.sub("", ended)
        parts.append(joined)
        length += len(joined)
    return "".join(parts), starts


def read_source(text):
    """The directives of a source, each (line of its `#`, its tokens), and the lines holding `%:`."""
    joined, starts = spliced(text)
    directives, digraph_lines = [], []
    tokens, first_line, position = [], 0, 0

    def end_line():
        if tokens and tokens[0] in DIRECTIVE_STARTS:
            directives.append((first_line, tokens))

    while position < len(joined):
        if len(tokens) == 2 and tokens[0] in DIRECTIVE_STARTS and tokens[1] in INCLUDE_DIRECTIVES:
            header = HEADER_NAME.match(joined, position)
            if header:
                tokens.append(header.group(1))
                position = header.end()
                continue
        token = TOKEN.match(joined, position)
        position = token.end()
        line = bisect.bisect_right(starts, token.start())
        if token.lastgroup == "newline":
            end_line()
            tokens = []
        elif token.lastgroup != "blank":
            if not tokens:
                first_line = line
            if token.lastgroup == "digraph":
                digraph_lines.append(line)
            tokens.append(token.group())
    end_line()
    return directives, digraph_lines


def name_fault(name):
    """Why an included name is not a plain name within the include roots, if it is not."""
    if name.startswith("/"):
        return "absolute include"
    segments = name.split("/")
    if "." in segments or ".." in segments:
        return "relative include"
    if "" in segments or "\\" in name:
        return "include not a plain name"
    return None


def include_read(tokens, line):
    """The name an include directive names (None for a system macro), or why it cannot be read."""
    written = tokens[0] + " ".join(tokens[1:])
    operands = tokens[2:]
    if tokens[1] == "include" and len(operands) == 1:
        if operands[0] in SYSTEM_MACROS:
            macro = SYSTEM_MACRO_INCLUDE.match(line)
            if macro and macro.group(1) == operands[0]:
                return None, None
        plain = PLAIN_INCLUDE.match(line)
        if plain and plain.group(1) == operands[0]:
            name = operands[0][1:-1]
            fault = name_fault(name)
            return name, fault and f"{fault} \"{name}\""
    return None, f"include not a plain name ({written})"


@functools.lru_cache(maxsize=None)
def includes_of(path):
    """(line, name) of each plain include of a source, and (line, fault) of what the check cannot hold."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    directives, digraph_lines = read_source(text)
    lines = physical_lines(text)
    names = []
    faults = [(line, "digraph %: (write #)") for line in digraph_lines]
    for line, tokens in directives:
        directive, operand = (tokens[1:] + ["", ""])[:2]
        if tokens[0] == "#" and directive in INCLUDE_DIRECTIVES:
            name, fault = include_read(tokens, lines[line - 1])
            if fault:
                faults.append((line, fault))
            elif name:
                names.append((line, name))
        elif directive in ("define", "undef") and operand in SYSTEM_MACROS:
            faults.append((line, f"defines the system macro {operand}"))
    return names, sorted(faults)


def read_uses(uses_file):
    """folder -> the layer folders it may include."""
    uses = {}
    with open(uses_file, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                folder, _, used = line.partition(":")
                uses[folder.strip()] = set(used.split())
    return uses


def sources_under(folder):
    for top, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(top, name)


def unreadable_includes(source_dir, folders):
    paths = {path for folder in folders for path in sources_under(os.path.join(source_dir, folder))}
    for path in sorted(paths):
        for number, fault in includes_of(path)[1]:
            yield f"{os.path.relpath(path, source_dir)}:{number}: {fault}"


def unnamed_layers(source_dir, folder, used, layers):
    own = os.path.basename(folder) if os.path.dirname(folder) == "src" else None
    for path in sources_under(os.path.join(source_dir, folder)):
        for number, included in includes_of(path)[0]:
            layer = included.split("/")[0]
            if layer in layers and layer != own and layer not in used:
                yield (f"{os.path.relpath(path, source_dir)}:{number}: {folder} may not use src/{layer} "
                       f"(\"{included}\"; its USES: {' '.join(sorted(used)) or 'none'})")


def faults_of(source_dir, uses_file):
    uses = read_uses(uses_file)
    layers = {name for name in os.listdir(os.path.join(source_dir, "src"))
              if os.path.isdir(os.path.join(source_dir, "src", name))}
    faults = list(unreadable_includes(source_dir, RELATIVE_FREE_FOLDERS + tuple(uses)))
    for folder, used in sorted(uses.items()):
        faults += unnamed_layers(source_dir, folder, used, layers)
    return faults


# What a source in src/game (which uses only src/common here) holds, and the fault the check must report
# on it (None: it passes). Each case is a file of its own.
SELF_TEST_CASES = [
    ('#include "common/text.h"\n#include <string>\n#include "game/own.h"  // of its own\n', None),
    ('#include <ft2build.h>\n#include FT_FREETYPE_H\n', None),
    ('#include <common/a//b.h>\n', "include not a plain name"),
    ('/* #include "core/config.h" */\n// #include "core/config.h"\n', None),
    ('auto s = R"x(\n#include "core/config.h"\n)x";\nint n = 1\'000; // \' "\n', None),
    ('#if 0\n#include "core/config.h"\n#endif\n', "may not use src/core"),
    ('#include "core/config.h"\n', "may not use src/core"),
    ('#include <core/config.h>\n', "may not use src/core"),
    ('#include "./core/config.h"\n', "relative include"),
    ('#include "common/../core/config.h"\n', "relative include"),
    ('#include "/usr/include/core/config.h"\n', "absolute include"),
    ('#define H "core/config.h"\n#include H\n', "include not a plain name"),
    ('#define H <core/config.h>\n#include H\n', "include not a plain name"),
    ('#define FT_FREETYPE_H "core/config.h"\n#include FT_FREETYPE_H\n', "defines the system macro"),
    ('#include /* the settings */ "core/config.h"\n', "include not a plain name"),
    ('/**/ #include "core/config.h"\n', "include not a plain name"),
    ('/* a comment\n*/ #include "core/config.h"\n', "include not a plain name"),
    ('#include \\\n  "core/config.h"\n', "include not a plain name"),
    ('#inc\\\nlude "core/config.h"\n', "include not a plain name"),
    ('#include "core/con\\\nfig.h"\n', "include not a plain name"),
    ('%:include "core/config.h"\n', "digraph"),
    ('#define STRING(x) %:x\n', "digraph"),
    ('#include_next "core/config.h"\n', "include not a plain name"),
    ('#import "core/config.h"\n', "include not a plain name"),
    ('#include "common/text.h" "core/config.h"\n', "include not a plain name"),
]


def self_test():
    """Runs the check on SELF_TEST_CASES in a temporary tree; prints each case it misjudges."""
    wrong = []
    with tempfile.TemporaryDirectory() as top:
        for layer in ("common", "core", "game"):
            os.makedirs(os.path.join(top, "src", layer))
        uses_file = os.path.join(top, "uses.txt")
        with open(uses_file, "w", encoding="utf-8") as f:
            f.write("src/common:\nsrc/core: common\nsrc/game: common\n")
        for number, (source, _) in enumerate(SELF_TEST_CASES):
            with open(os.path.join(top, "src", "game", f"case{number}.cpp"), "w", encoding="utf-8") as f:
                f.write(source)
        faults = faults_of(top, uses_file)
        for number, (source, expected) in enumerate(SELF_TEST_CASES):
            found = [fault for fault in faults if fault.startswith(f"src/game/case{number}.cpp:")]
            if (expected is None and found) or (expected is not None and not any(expected in f for f in found)):
                wrong.append(f"{source!r}: expected {expected or 'no fault'}, found {found or 'none'}")
    for case in wrong:
        print(case)
    return 1 if wrong else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    faults = faults_of(*arguments)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
