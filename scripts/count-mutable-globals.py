#!/usr/bin/env python3
"""Lists the mutable variables with static storage in the given folders.

Counts, per file: namespace-scope variables that are not const or constexpr
(in .cpp files, and `inline` ones in headers), and function-local or
class-level `static` variables that are not const. Declarations with
`extern` are not counted (their definition is). Prints one line per
variable and a summary by kind.

Usage: scripts/count-mutable-globals.py [folder ...]   (default: engine)
"""
import os
import re
import sys

SKIP_HEAD = re.compile(
    r"^(using|typedef|enum|struct|class|union|template|friend|return|static_assert|"
    r"namespace|extern|case|default|public|private|protected|goto|break|continue|"
    r"throw|delete|if|for|while|switch|do|else)\b")


def strip(text):
    """Removes comments, string and character literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            out.append('""')
            i = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            while i < n:
                j = text.find("\n", i)
                if j < 0:
                    i = n
                    break
                if text[j - 1] != "\\":
                    i = j
                    break
                i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_mutable_var(stmt):
    s = " ".join(stmt.split())
    if not s or SKIP_HEAD.match(s) or re.search(r"=\s*(default|delete)$|~", s):
        return False
    words = re.findall(r"[A-Za-z_]\w*", s.split("=")[0].split("{")[0])
    if "constexpr" in words or "constinit" in words and "const" in words:
        return False
    head = re.split(r"[=({\[]", s, 1)[0]
    # A const object (not a pointer to const): const before the name with no
    # '*' after it.
    if re.search(r"\bconst\b", head) and "*" not in head.split("const")[-1]:
        return False
    # Function declarations: a parameter list after the name and no '='.
    if "(" in s and "=" not in s.split("(")[0]:
        name_part = s.split("(")[0]
        if not re.search(r"\{", s.split(")")[0]):
            # `Type name(args);` is a declaration of a function unless the
            # arguments are values; treat as a function when it ends in ')'
            # plus qualifiers.
            if re.search(r"\)\s*(const|noexcept|override|final|->.*)?\s*$", s):
                return False
        if "operator" in name_part:
            return False
    if re.match(r"^\w+(::\w+)*\s*$", head.strip()):
        return False  # a lone name: an expression or a macro
    return bool(re.search(r"[A-Za-z_]\w*\s*(\[[^\]]*\])*\s*$", head.strip()))


def scan(path):
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    header = path.endswith(".h")
    found = []
    stack = []  # kinds of open braces: 'ns', 'type', 'func', 'init'
    stmt = ""
    line = 1
    stmt_line = 1
    for c in text:
        if c == "\n":
            line += 1
        if not stmt.strip():
            stmt_line = line
        if c == "{":
            head = " ".join(stmt.split())
            if re.search(r"\bnamespace\b[^;]*$", head) or re.search(r'^extern\s*""$', head):
                stack.append("ns")
                stmt = ""
            elif re.search(r"\b(struct|class|union|enum)\b[^()]*$", head) and "=" not in head:
                stack.append("type")
                stmt = ""
            elif re.search(r"(\)|\bconst|\bnoexcept|\boverride|\bfinal|->\s*[\w:<>*& ]+|\belse|\btry|\bdo|\bmutable)\s*$", head) or head.endswith("]") and "=" not in head:
                stack.append("func")
                stmt = ""
            else:
                stack.append("init")  # a braced initializer: part of the statement
                stmt += c
            continue
        if c == "}":
            kind = stack.pop() if stack else "ns"
            if kind == "init":
                stmt += c
            else:
                stmt = ""
            continue
        if c == ";":
            if stack and stack[-1] == "init":
                stmt += c
                continue
            s = " ".join(stmt.split())
            stmt = ""
            in_func = "func" in stack
            at_ns = all(k == "ns" for k in stack)
            in_type = stack and stack[-1] == "type" and "func" not in stack
            kind = None
            if at_ns:
                if re.match(r"^(inline|static)?\s*thread_local\b", s):
                    s = s
                if header and not re.match(r"^(static\s+)?inline\b", s):
                    continue
                if re.match(r"^static\s+inline|^inline\s+static", s):
                    s = re.sub(r"^(static\s+inline|inline\s+static)\s+", "", s)
                body = re.sub(r"^(inline|static)\s+", "", s)
                if is_mutable_var(body) and not re.match(r"^inline\b.*\)\s*$", s):
                    kind = "inline in header" if header else "namespace scope"
            elif in_func and re.match(r"^static\b", s):
                body = re.sub(r"^static\s+", "", s)
                if is_mutable_var(body):
                    kind = "function-local static"
            elif in_type and re.match(r"^(inline\s+)?static\b", s):
                body = re.sub(r"^(inline\s+)?static\s+(inline\s+)?", "", s)
                if is_mutable_var(body) and (not header or " inline " in " " + s + " " or "=" in s or "{" in s):
                    kind = "static data member"
            if kind:
                found.append((path, stmt_line, kind, s[:110]))
            continue
        stmt += c
    return found


def main():
    roots = sys.argv[1:] or ["engine"]
    found = []
    for root in roots:
        for dirpath, _, files in os.walk(root):
            for f in sorted(files):
                if not (f.endswith(".cpp") or f.endswith(".h")):
                    continue
                if f.endswith("_test.cpp") or f.endswith("TestSupport.h"):
                    continue
                found.extend(scan(os.path.join(dirpath, f)))
    found.sort()
    for path, line, kind, s in found:
        print(f"{path}:{line}: [{kind}] {s}")
    kinds = {}
    for _, _, kind, _ in found:
        kinds[kind] = kinds.get(kind, 0) + 1
    print("total", len(found), " ".join(f"{k}={v}" for k, v in sorted(kinds.items())))


if __name__ == "__main__":
    main()
