#!/usr/bin/env python3
"""Splits a folder's test files into unity batches whose files define no name twice.

    unity_groups.py <batch size> <file>...

Prints one line a file, "<group number> <file>", for CMake's UNITY_GROUP.

Test files keep their helpers (fixtures, builders, constants) in anonymous
namespaces, and two files of one folder often give a helper the same name. In
one unity source those would clash, so two files that define a name alike go
into different batches. The names are read as the formatter writes them: a
definition at the start of a line (namespaces are not indented), a file-wide
`using namespace` (which changes what every later name means) and a macro.
"""
import os
import re
import sys

KEYWORD = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)")
ALIAS = re.compile(r"^(?:template\s*<.*>\s*)?using\s+(\w+)\s*=")
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;")
# A file-wide using-declaration ("using a::kNaN;") brings the name in as a
# definition of the file's own would.
USING_DECLARATION = re.compile(r"^using\s+(?!namespace\b)[\w:]*::(\w+)\s*;")
MACRO = re.compile(r"^#\s*define\s+(\w+)")
# The enumerators of a plain enum written on one line belong to the namespace.
PLAIN_ENUM = re.compile(r"^enum\s+(?!class)(?:\w+\s*)?(?::\s*[\w:]+\s*)?\{([^}]*)\}")
# A function or a variable: the identifier before "(", "=", "{", "[" or ";".
DECLARATION = re.compile(r"^(?!TEST|TYPED_TEST|INSTANTIATE|MATCHER|ACTION|namespace|return|using)"
                         r"[\w:<>,*&\s]*?\b(\w+)\s*(?:\(|=|\{|\[|;)")
NOT_A_NAME = {"const", "constexpr", "static", "inline", "auto", "void", "int", "bool", "char",
              "double", "float", "operator", "extern", "std", "if", "for", "while", "switch"}


QUOTED_INCLUDE = re.compile(r'^#\s*include\s+"([^"]+)"')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def support_headers(path, seen=None):
    """The test-support headers a file includes, directly or through others."""
    seen = set() if seen is None else seen
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return seen
    for line in lines:
        match = QUOTED_INCLUDE.match(line)
        if not match:
            continue
        for base in (ROOT, os.path.join(ROOT, "backend")):
            header = os.path.join(base, match.group(1))
            if os.path.isfile(header):
                name = os.path.basename(header)
                if header not in seen and ("fixture" in name or "test" in name or
                                           match.group(1).startswith("testing/")):
                    seen.add(header)
                    support_headers(header, seen)
                break
    return seen


def names_of(path):
    names = set()
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return names
    for line in text.splitlines():
        if not line or line[0] in " \t}/)" or line.startswith("#include"):
            continue
        plain = PLAIN_ENUM.match(line)
        if plain:
            names |= {e.split("=")[0].strip() for e in plain.group(1).split(",") if e.strip()}
        alias = ALIAS.match(line)
        if alias:
            # The same alias twice is allowed; one name for two types is not.
            names.add("alias:" + alias.group(1) + "=" + " ".join(line.split()))
            continue
        for pattern, tag in ((KEYWORD, ""), (MACRO, "#"), (USING_NAMESPACE, "ns:"),
                             (USING_DECLARATION, "")):
            match = pattern.match(line)
            if match:
                names.add(tag + match.group(1))
                break
        else:
            match = DECLARATION.match(line)
            if match and match.group(1) not in NOT_A_NAME:
                names.add(match.group(1))
    return names


def clashes(a, b):
    # A file-wide "using namespace" makes that namespace's names visible in the
    # files after it, where they may make a name of the file's own ambiguous:
    # files go together only when they open the same namespaces (literals
    # aside, which hold nothing a helper would be named).
    def opened(names):
        return {n for n in names if n.startswith("ns:") and not n.endswith("_literals")}

    if opened(a) != opened(b):
        return True

    # An alias is kept as "alias:<name>=<its line>": the same alias twice is
    # allowed, one name for two things is not.
    def bare(name):
        return name[6:].split("=", 1)[0] if name.startswith("alias:") else name

    names_b = {}
    for name in b:
        if not name.startswith("ns:"):
            names_b.setdefault(bare(name), set()).add(name)
    for name in a:
        if name.startswith("ns:"):
            continue
        for other in names_b.get(bare(name), ()):
            if not (name == other and name.startswith("alias:")):
                return True
    return False


def apart(a, b):
    """Whether two files must go into different batches: a name one defines is
    defined by the other or by a support header the other includes."""
    (own_a, seen_a), (own_b, seen_b) = a, b
    # A name a file shadows (its own helper named as one of a header's) clashes
    # too: in one unity source another file's uses may reach either.
    return clashes(own_a, own_b | seen_b) or clashes(own_b, own_a | seen_a)


def main():
    size = int(sys.argv[1])
    files = sys.argv[2:]
    groups = []  # [(own names, names of the headers) of the group's files, number of files]
    for path in files:
        own = names_of(path)
        seen = set()
        for header in support_headers(path):
            seen |= names_of(header)
        file = (own, seen)
        for number, group in enumerate(groups):
            if group[1] < size and not any(apart(file, other) for other in group[0]):
                group[0].append(file)
                group[1] += 1
                print(number, path)
                break
        else:
            groups.append([[file], 1])
            print(len(groups) - 1, path)


if __name__ == "__main__":
    main()
