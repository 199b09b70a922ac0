#!/usr/bin/env python3
"""Finds co_await statements that build an aggregate temporary owning something.

GCC 12 destroys such temporaries of a co_await full-expression twice (a lambda whose captures are
copies, a braced `Type{...}` or `{...}` argument), whether the routine goes on or is stopped while
it waits: a double free. Name the value first and await the name:

    rt::WaitUntil ready([req] { return req->isDone(); });
    co_await ready;

Lambdas capturing only `this` or references are trivially destroyed and pass. Usage:
    check-co-await.py [--self-test] [dir ...]   (default: the repository)
"""
import os
import re
import sys

SKIP_DIRS = {"build", "third_party", "external", "vendor", ".git", "node_modules"}
SOURCE_EXT = (".cpp", ".cc", ".h", ".hpp")
# Waits of the routine layer: classes with constructors, trivially destroyed.
SAFE_BRACED = re.compile(r"(rt::)?(WaitForSeconds|WaitForSecondsRealtime|WaitForFixedUpdate|WaitForEndOfFrame|NextFrame)$")
SAFE_CAPTURE = re.compile(r"^(this|&|&\s*\w+)$")


def strip_comments_and_strings(src):
    """Blanks comments and string/char literals, keeping line breaks so lines still count."""
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", src[i:j]))
            i = j
        elif c == "R" and src.startswith('R"', i) and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', src[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = src.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", src[i + 2 : j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and src[i - 1].isalnum():  # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != c and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(s, i):
    """Index just past the bracket closing the one at s[i]."""
    depth = 0
    for j in range(i, len(s)):
        if s[j] in "([{":
            depth += 1
        elif s[j] in ")]}":
            depth -= 1
            if depth == 0:
                return j + 1
    return len(s)


def statement_end(s, i):
    depth = 0
    for j in range(i, len(s)):
        c = s[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return j
        elif c == ";" and depth == 0:
            return j
    return len(s)


def problems(expr):
    """What in the awaited expression GCC 12 would destroy twice."""
    found = []
    i = 0
    while i < len(expr):
        c = expr[i]
        before = expr[:i].rstrip()
        prev = before[-1:] if before else ""
        if c == "[" and not (prev.isalnum() or prev in "_)]"):
            close = matching(expr, i)
            captures = [x.strip() for x in expr[i + 1 : close - 1].split(",") if x.strip()]
            owning = [x for x in captures if not SAFE_CAPTURE.match(x)]
            if owning:
                found.append("a lambda capturing " + ", ".join(owning) + " by value")
            # Skip the lambda's parameters and body: its braces are no temporaries.
            j = close
            if j < len(expr) and expr[j:].lstrip().startswith("("):
                j = matching(expr, expr.index("(", j))
            body = expr.find("{", j)
            i = matching(expr, body) if body >= 0 else len(expr)
            continue
        if c == "{":
            close = matching(expr, i)
            m = re.search(r"([\w:]+(<[^<>]*>)?)$", before)
            if m and not prev == ")":
                if not SAFE_BRACED.search(m.group(1).split("<")[0]):
                    found.append("a braced temporary " + m.group(1) + "{...}")
            elif prev in "(,=":
                found.append("a braced argument {...}")
            i = close
            continue
        i += 1
    return found


def scan_source(text):
    s = strip_comments_and_strings(text)
    for m in re.finditer(r"\bco_(await|yield|return)\b", s):
        if m.group(1) == "return" or re.search(r"\boperator\s*$", s[max(0, m.start() - 32) : m.start()]):
            continue
        end = statement_end(s, m.end())
        for what in problems(s[m.end() : end]):
            yield s.count("\n", 0, m.start()) + 1, what


def scan_tree(roots):
    bad = []
    for root in roots:
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build"))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if "co_" not in text:
                    continue
                for line, what in scan_source(text):
                    bad.append(f"{os.path.relpath(path, root)}:{line}: co_await holds {what}")
    return bad


SELF_TEST = [
    # (source, problems expected)
    ("co_await rt::WaitUntil([req] { return req->isDone(); });", 1),
    ("co_await rt::WaitUntil([p = std::make_shared<int>(1)] { return false; });", 1),
    ("co_await rt::WaitWhile([=] { return busy; });", 1),
    ("co_await rt::WaitUntil([this, name] { return Ready(name); });", 1),
    ("co_await Fetch(url, Options{url, 3});", 1),
    ("co_await Fetch(url, {url, 3});", 1),
    ("co_await Load(\n    std::move(task),\n    [cb](int) { cb(); });", 1),
    ("co_await rt::WaitUntil([this] { return done_; });", 0),
    ("co_await rt::WaitWhile([&steps, this]() -> bool { if (steps) { return true; } return false; });", 0),
    ("co_await rt::WaitForSeconds{1.5f};", 0),
    ("co_await rt::NextFrame{};", 0),
    ("co_await ready;", 0),
    ("co_await job[i];", 0),
    ("co_await Fetch(names[0] + \"/{x}\", 3);  // [p] {a}", 0),
    ("rt::WaitUntil operator co_await(std::shared_ptr<W> w) { return rt::WaitUntil([w] { return w->Done(); }); }", 0),
    ("rt::WaitUntil w([req] { return req->isDone(); });\nco_await w;", 0),
]


def self_test():
    failed = 0
    for source, expected in SELF_TEST:
        got = list(scan_source(source))
        if len(got) != expected:
            failed += 1
            print(f"self-test: {source!r}: {len(got)} problems, expected {expected}: {got}")
    return failed == 0


def main(argv):
    args = argv[1:]
    if args[:1] == ["--self-test"]:
        if not self_test():
            return 1
        args = args[1:]
    roots = args or [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")]
    bad = scan_tree(roots)
    for b in bad:
        print(b)
    if bad:
        print("check-co-await: name these values before awaiting them (GCC 12 destroys them twice)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
