#!/usr/bin/env python3
"""Mutation check: do the tests notice a one-line change of the code?

For each source file named (or each C++ file under a named folder) the script
lists one-token changes of its numeric constants, comparison operators and
arithmetic operators, applies them one at a time, rebuilds only the test
targets that cover the file, runs those tests (fail-fast) and reports the
changes that still pass every test ("survivors"), with totals per file and
per folder.  The source file is always restored, also on Ctrl-C.

Examples
  scripts/mutate.py engine/strings/ModeDamping.cpp
  scripts/mutate.py engine --max-per-file 8 --seed 1 --copies --workers 3
  scripts/mutate.py editor --wrapper "xvfb-run -a -s '-screen 0 1280x1024x24'"
  scripts/mutate.py processor/PvmsProcessor.cpp --list

Changes applied
  integer literal n      -> n + 1
  floating literal x     -> x * 1.25   (0 -> 1)
  <  <=  >  >=  ==  !=   -> <=  <  >=  >  !=  ==
  +  -  *  /             -> -  +  /  *
  +=  -=  *=  /=         -> -=  +=  /=  *=
Operators are changed only where they stand between spaces (binary use in this
code base's style), so unary signs, templates, pointers and includes are left
alone; comments, strings and preprocessor lines are skipped.

Which tests run
  By the longest matching folder prefix in TEST_MAP below (or --tests).  Each
  entry is a build target, the test binary's path in the build folder and an
  optional GoogleTest filter.  Binaries run one after another with
  --gtest_fail_fast; the first failure kills the change.

Parallel runs (--workers N, or --copies) use copies of the source tree in
--scratch (by default <root>/.mutate, inside the tree so that a ccache
base_dir above it shares cached objects), each with its own build folder;
the tree you name is then never modified.  Without copies the named tree and
its build folder are changed in place, one change at a time.
"""

import argparse
import concurrent.futures
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")

# folder prefix -> [(target, binary relative to the build folder, gtest filter)]
TEST_MAP = {
    "engine/": [("engine_tests", "tests/engine_tests", "")],
    # The effects have their own tests; the cabinet's file and loading tests
    # live with the processor's (they need it).
    "engine/fx/": [("fx_tests", "tests/fx_tests", ""),
                   ("processor_tests", "tests/processor_tests", "*Cabinet*:*ImpulseResponse*:*BadResponse*")],
    "processor/": [("processor_tests", "tests/processor_tests", "")],
    "ui/": [("ui_tests", "tests/ui_tests", "")],
    "editor/": [("editor_tests", "tests/editor_tests", "")],
}

BACKUP_SUFFIX = ".mutate-orig"

# ---------------------------------------------------------------- lexing ----

NUMBER_RE = re.compile(
    r"(?<![\w.])("
    r"0[xX][0-9a-fA-F']+"
    r"|(?:\d[\d']*\.\d*|\.\d+|\d[\d']*)(?:[eE][+-]?\d+)?"
    r")([fFuUlL]*)(?![\w.])")

OPERATOR_SWAPS = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
    "+": "-", "-": "+", "*": "/", "/": "*",
    "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=",
}
# Longest first, so that "<=" is not read as "<".
OPERATOR_TOKENS = sorted(
    set(OPERATOR_SWAPS) | {"<<", ">>", "<<=", ">>=", "->", "++", "--", "&&", "||", "::", "<=>"},
    key=len, reverse=True)


def code_mask(lines):
    """Per line, a string of the same length with comments, string and char
    literals blanked to spaces; preprocessor lines blank entirely."""
    masked = []
    in_block = False
    for line in lines:
        out = []
        i = 0
        stripped = line.lstrip()
        if not in_block and stripped.startswith("#"):
            masked.append(" " * len(line))
            continue
        while i < len(line):
            c = line[i]
            if in_block:
                if line.startswith("*/", i):
                    in_block = False
                    out.append("  ")
                    i += 2
                else:
                    out.append(" ")
                    i += 1
                continue
            if line.startswith("//", i):
                out.append(" " * (len(line) - i))
                break
            if line.startswith("/*", i):
                in_block = True
                out.append("  ")
                i += 2
                continue
            if c in "\"'":
                # A digit separator (1'000) is not a char literal.
                if c == "'" and i > 0 and line[i - 1].isalnum():
                    out.append(c)
                    i += 1
                    continue
                j = i + 1
                while j < len(line) and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                out.append(" " * (min(j + 1, len(line)) - i))
                i = j + 1
                continue
            out.append(c)
            i += 1
        masked.append("".join(out)[:len(line)].ljust(len(line)))
    return masked


def format_float(value, suffix, template):
    text = "%.9g" % value
    if "e" not in text and "." not in text:
        text += ".0"
    if text.startswith("0.") and template.startswith("."):
        text = text[1:]
    return text + suffix


def mutate_number(text, suffix):
    body = text.replace("'", "")
    if body.lower().startswith("0x"):
        return hex(int(body, 16) + 1) + suffix
    is_float = ("." in body or "e" in body.lower()) and not body.lower().startswith("0x")
    if not is_float and "f" in suffix.lower():
        is_float = True
    if not is_float:
        return str(int(body) + 1) + suffix
    value = float(body)
    return format_float(1.0 if value == 0.0 else value * 1.25, suffix, body)


def find_mutants(path, rel):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    lines = text.split("\n")
    masked = code_mask(lines)
    mutants = []
    for number, (line, code) in enumerate(zip(lines, masked), start=1):
        if not code.strip():
            continue
        # Numbers.
        for m in NUMBER_RE.finditer(code):
            original = m.group(0)
            replacement = mutate_number(m.group(1), m.group(2))
            mutants.append(dict(file=rel, line=number, col=m.start() + 1,
                                original=original, replacement=replacement, kind="constant"))
        # Operators between spaces.
        i = 0
        while i < len(code):
            for token in OPERATOR_TOKENS:
                if code.startswith(token, i):
                    break
            else:
                i += 1
                continue
            end = i + len(token)
            if (token in OPERATOR_SWAPS and i > 0 and code[i - 1] == " "
                    and end < len(code) and code[end] == " "):
                mutants.append(dict(file=rel, line=number, col=i + 1, original=token,
                                    replacement=OPERATOR_SWAPS[token],
                                    kind="comparison" if token in ("<", "<=", ">", ">=", "==", "!=")
                                    else "arithmetic"))
            i = end
    for index, m in enumerate(mutants):
        m["id"] = "%s:%d:%d" % (m["file"], m["line"], m["col"])
    return mutants, lines


def apply_mutant(lines, m):
    line = lines[m["line"] - 1]
    c = m["col"] - 1
    assert line[c:c + len(m["original"])] == m["original"], (m, line)
    changed = list(lines)
    changed[m["line"] - 1] = line[:c] + m["replacement"] + line[c + len(m["original"]):]
    return "\n".join(changed)


def describe(m, lines):
    return "%s -> %s    | %s" % (m["original"], m["replacement"], lines[m["line"] - 1].strip())

# ----------------------------------------------------------- the workers ----


def tests_for(rel, overrides):
    if overrides:
        return overrides
    best = None
    for prefix in TEST_MAP:
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    if best is None:
        sys.exit("no tests known for %s: give --tests TARGET:BINARY[:FILTER]" % rel)
    return TEST_MAP[best]


STOPPING = threading.Event()
RUNNING = set()
RUNNING_LOCK = threading.Lock()


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def stop_all():
    """Stops every command the workers are running (on interruption)."""
    STOPPING.set()
    with RUNNING_LOCK:
        for proc in list(RUNNING):
            kill_group(proc)


def run(cmd, cwd=None, timeout=None):
    """Runs a command in its own process group; kills the group on timeout or
    interruption.  Returns (returncode or None on timeout, output)."""
    if STOPPING.is_set():
        return -1, "interrupted"
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True)
    with RUNNING_LOCK:
        RUNNING.add(proc)
    try:
        out, _ = proc.communicate(timeout=timeout)
        return proc.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        kill_group(proc)
        proc.communicate()
        return None, "timeout"
    except BaseException:
        kill_group(proc)
        proc.communicate()
        raise
    finally:
        with RUNNING_LOCK:
            RUNNING.discard(proc)


class Worker:
    def __init__(self, root, build_dir, jobs, wrapper, verbose):
        self.root = root
        self.build_dir = build_dir
        self.jobs = jobs
        self.wrapper = wrapper
        self.verbose = verbose
        self.baseline_seconds = {}

    def build(self, targets):
        cmd = ["cmake", "--build", self.build_dir, "-j%d" % self.jobs, "--target"] + sorted(set(targets))
        code, out = run(cmd)
        return code == 0, out

    def run_tests(self, tests, timeout=None):
        for target, binary, gfilter in tests:
            cmd = list(self.wrapper) + [os.path.join(self.build_dir, binary),
                                        "--gtest_fail_fast", "--gtest_brief=1"]
            if gfilter:
                cmd.append("--gtest_filter=" + gfilter)
            limit = timeout
            if limit is None and binary in self.baseline_seconds:
                limit = 3 * self.baseline_seconds[binary] + 30
            started = time.time()
            code, out = run(cmd, cwd=self.build_dir, timeout=limit)
            if timeout is not None:
                self.baseline_seconds[binary] = time.time() - started
            if code != 0:
                failed = re.findall(r"\[  FAILED  \] (\S+)", out)
                reason = "timeout" if code is None else (failed[0] if failed else "exit %s" % code)
                return False, "%s: %s" % (target, reason), out
        return True, "", ""

    def try_mutant(self, m, original_text, lines, tests):
        path = os.path.join(self.root, m["file"])
        backup = path + BACKUP_SUFFIX
        with open(backup, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(original_text)
        try:
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(apply_mutant(lines, m))
            started = time.time()
            built, out = self.build([t[0] for t in tests])
            if not built:
                result = dict(status="build-failure", detail=last_error(out))
            else:
                passed, reason, _ = self.run_tests(tests)
                result = dict(status="survived" if passed else "killed", detail=reason)
            result["seconds"] = round(time.time() - started, 1)
            return result
        finally:
            restore(path, original_text)
            os.remove(backup)


def last_error(out):
    for line in out.splitlines():
        if "error:" in line:
            return line.strip()[:200]
    return out.strip().splitlines()[-1][:200] if out.strip() else "build failed"


def restore(path, original_text):
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(original_text)


def recover_backups(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(BACKUP_SUFFIX):
                backup = os.path.join(folder, name)
                target = backup[:-len(BACKUP_SUFFIX)]
                shutil.copyfile(backup, target)
                os.remove(backup)
                print("restored %s from an interrupted run" % os.path.relpath(target, root))

# ------------------------------------------------------------- copies ----


def cache_arguments(build_dir):
    """The -D options that reproduce a configured build folder."""
    args, generator = [], None
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            line = line.strip()
            if line.startswith("CMAKE_GENERATOR:INTERNAL="):
                generator = line.split("=", 1)[1]
            m = re.match(r"([A-Za-z_0-9]+):(\w+)=(.*)", line)
            if not m:
                continue
            name, kind, value = m.groups()
            if kind == "UNINITIALIZED" or name.startswith("PG_") or name in (
                    "CMAKE_BUILD_TYPE", "CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER",
                    "CMAKE_CXX_FLAGS", "CMAKE_C_FLAGS", "CMAKE_EXPORT_COMPILE_COMMANDS"):
                args.append("-D%s:%s=%s" % (name, "STRING" if kind == "UNINITIALIZED" else kind, value))
    if generator:
        args = ["-G", generator] + args
    return args


def sync_tree(source, target, scratch):
    """Copies the source tree (without build folders, .git and the scratch
    folder) to target, touching only files whose content differs."""
    scratch = os.path.abspath(scratch)
    for folder, dirs, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        keep = []
        for d in dirs:
            full = os.path.abspath(os.path.join(folder, d))
            # Build folders, hidden folders (.git, earlier runs' copies) and outputs stay behind.
            if rel == "." and (d.startswith("build") or d.startswith(".") or d == "out"):
                continue
            if full == scratch or full.startswith(scratch + os.sep):
                continue
            keep.append(d)
        dirs[:] = keep
        os.makedirs(os.path.join(target, rel), exist_ok=True)
        for name in files:
            if name.endswith(BACKUP_SUFFIX):
                continue
            src = os.path.join(folder, name)
            dst = os.path.join(target, rel, name)
            with open(src, "rb") as f:
                data = f.read()
            if os.path.exists(dst):
                with open(dst, "rb") as f:
                    if f.read() == data:
                        continue
            with open(dst, "wb") as f:
                f.write(data)
            shutil.copymode(src, dst)


def make_copy(root, build_dir, scratch, index):
    copy_root = os.path.join(scratch, "w%d" % index)
    sync_tree(root, copy_root, scratch)
    copy_build = os.path.join(copy_root, "build")
    if not os.path.exists(os.path.join(copy_build, "CMakeCache.txt")):
        code, out = run(["cmake", "-S", copy_root, "-B", copy_build] + cache_arguments(build_dir))
        if code != 0:
            sys.exit("configuring %s failed:\n%s" % (copy_build, out[-3000:]))
    return copy_root, copy_build

# --------------------------------------------------------------- main ----


LOG_LINE = re.compile(r"^\[\d+/\d+\] (killed|survived|build-failure) +(\S+):(\d+)  (\S+) -> (\S+)    \|")


def load_earlier(path, plan):
    """Results of an earlier run by change id: its --json file, or the
    progress lines of its output (a run still going or interrupted), matched
    to this plan by file, line and change in order of appearance."""
    with open(path) as f:
        text = f.read()
    try:
        return {r["id"]: r for r in json.loads(text)["results"]}
    except ValueError:
        pass
    pending = {}
    for m, _ in plan:
        pending.setdefault((m["file"], m["line"], m["original"], m["replacement"]), []).append(m)
    earlier = {}
    for line in text.splitlines():
        g = LOG_LINE.match(line)
        if not g:
            continue
        key = (g.group(2), int(g.group(3)), g.group(4), g.group(5))
        candidates = [m for m in pending.get(key, []) if m["id"] not in earlier]
        if candidates:
            m = candidates[0]
            earlier[m["id"]] = dict(m, status=g.group(1), detail="from " + os.path.basename(path))
    return earlier


def collect_files(root, names):
    files = []
    for name in names:
        full = os.path.join(root, name)
        if os.path.isdir(full):
            for folder, dirs, entries in os.walk(full):
                dirs.sort()
                for entry in sorted(entries):
                    if entry.endswith(SOURCE_SUFFIXES):
                        files.append(os.path.relpath(os.path.join(folder, entry), root))
        elif os.path.isfile(full):
            files.append(os.path.relpath(full, root))
        else:
            sys.exit("no such file or folder: %s" % name)
    return files


def choose(mutants, rel, max_per_file, seed):
    if max_per_file and len(mutants) > max_per_file:
        chosen = random.Random("%s:%s" % (seed, rel)).sample(range(len(mutants)), max_per_file)
        return [mutants[i] for i in sorted(chosen)]
    return mutants


def summarise(results, by):
    table = {}
    for r in results:
        key = by(r)
        row = table.setdefault(key, dict(applied=0, killed=0, survived=0, build_failure=0))
        row["applied"] += 1
        row[r["status"].replace("-", "_")] += 1
    return table


def print_table(title, table):
    print("\n%s" % title)
    print("  %-52s %7s %7s %8s %8s" % ("", "applied", "killed", "survived", "no-build"))
    total = dict(applied=0, killed=0, survived=0, build_failure=0)
    for key in sorted(table):
        row = table[key]
        print("  %-52s %7d %7d %8d %8d" % (key, row["applied"], row["killed"], row["survived"],
                                          row["build_failure"]))
        for k in total:
            total[k] += row[k]
    print("  %-52s %7d %7d %8d %8d" % ("total", total["applied"], total["killed"], total["survived"],
                                      total["build_failure"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", nargs="+", help="source files or folders, relative to --root")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="source tree (default: the tree holding this script)")
    parser.add_argument("--build-dir", help="configured build folder (default: ROOT/build)")
    parser.add_argument("--jobs", type=int, default=4, help="build jobs per worker (default 4)")
    parser.add_argument("--workers", type=int, default=1,
                        help="changes tried at once, each in its own copy (default 1)")
    parser.add_argument("--copies", action="store_true",
                        help="work in copies even with one worker (leaves the tree alone)")
    parser.add_argument("--scratch", help="folder for the copies (default ROOT/.mutate)")
    parser.add_argument("--max-per-file", type=int, default=0,
                        help="at most this many changes per file, a fixed sample by --seed")
    parser.add_argument("--seed", default="1", help="seed of the sample (default 1)")
    parser.add_argument("--tests", action="append", default=[],
                        help="TARGET:BINARY[:FILTER] to run instead of the folder's default (repeatable)")
    parser.add_argument("--wrapper", default="", help='command to run tests under, e.g. "xvfb-run -a"')
    parser.add_argument("--kinds", default="constant,comparison,arithmetic",
                        help="comma-separated kinds of change (default all)")
    parser.add_argument("--list", action="store_true", help="list the changes and stop")
    parser.add_argument("--json", help="write every result to this file")
    parser.add_argument("--rerun", metavar="JSON",
                        help="results of an earlier run (--json) of the same sample: only its survivors (and "
                             "changes it did not try) run again, the others keep their result (tests only added)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    build_dir = os.path.abspath(args.build_dir or os.path.join(root, "build"))
    overrides = []
    for t in args.tests:
        parts = t.split(":", 2)
        if len(parts) < 2:
            sys.exit("--tests wants TARGET:BINARY[:FILTER]")
        overrides.append((parts[0], parts[1], parts[2] if len(parts) > 2 else ""))
    kinds = set(args.kinds.split(","))

    recover_backups(root)
    plan = []           # (mutant, tests)
    sources = {}        # rel -> (text, lines)
    for rel in collect_files(root, args.paths):
        mutants, lines = find_mutants(os.path.join(root, rel), rel)
        mutants = [m for m in mutants if m["kind"] in kinds]
        sources[rel] = ("\n".join(lines), lines)
        tests = tests_for(rel, overrides)
        for m in choose(mutants, rel, args.max_per_file, args.seed):
            plan.append((m, tests))

    carried = []
    if args.rerun:
        earlier = load_earlier(args.rerun, plan)
        remaining = []
        for m, tests in plan:
            r = earlier.get(m["id"])
            if r and r["status"] != "survived" and r["original"] == m["original"] \
                    and r["replacement"] == m["replacement"]:
                carried.append(dict(r, carried=True))
            else:
                remaining.append((m, tests))
        print("%d results carried from %s, %d to run" % (len(carried), args.rerun, len(remaining)), flush=True)
        all_plan = plan
        plan = remaining
    else:
        all_plan = plan

    if args.list:
        for m, tests in plan:
            print("%s:%d:%d  [%s] %s" % (m["file"], m["line"], m["col"], m["kind"],
                                         describe(m, sources[m["file"]][1])))
        print("%d changes in %d files" % (len(plan), len(sources)))
        return 0

    # Work places: the tree itself, or copies.
    use_copies = args.copies or args.workers > 1
    scratch = os.path.abspath(args.scratch or os.path.join(root, ".mutate"))
    places = []
    if use_copies:
        for i in range(args.workers):
            places.append(make_copy(root, build_dir, scratch, i))
    else:
        places.append((root, build_dir))
    wrapper = shlex.split(args.wrapper)
    workers = [Worker(r, b, args.jobs, wrapper, args.verbose) for r, b in places]

    # Baseline: every test set must build and pass unchanged.
    test_sets = {tuple(t) for _, t in plan}
    for w in workers:
        for tests in test_sets:
            built, out = w.build([t[0] for t in tests])
            if not built:
                sys.exit("the unchanged tree does not build in %s:\n%s" % (w.build_dir, out[-3000:]))
            passed, reason, out = w.run_tests(list(tests), timeout=3600)
            if not passed:
                sys.exit("the unchanged tests fail in %s (%s):\n%s" % (w.build_dir, reason, out[-3000:]))
    print("baseline green; %d changes, %d worker(s)" % (len(plan), len(workers)), flush=True)

    # SIGTERM and SIGHUP restore like Ctrl-C does (SIGINT is set too, since a
    # background job may have inherited it ignored).
    def interrupt(signum, frame):
        raise KeyboardInterrupt
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, interrupt)

    free = list(workers)
    lock = threading.Lock()
    results = []
    started = time.time()

    def attempt(item):
        m, tests = item
        with lock:
            w = free.pop()
        try:
            text, lines = sources[m["file"]]
            r = w.try_mutant(m, text, lines, tests)
        finally:
            with lock:
                free.append(w)
        if STOPPING.is_set():
            return None
        r.update(m)
        r["change"] = describe(m, lines)
        with lock:
            results.append(r)
            print("[%d/%d] %-13s %s:%d  %s%s" % (len(results), len(plan), r["status"], m["file"], m["line"],
                                                 r["change"], ("   (" + r["detail"] + ")") if args.verbose else ""),
                  flush=True)
        return r

    interrupted = False
    futures = []
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=len(workers))
    try:
        futures = [pool.submit(attempt, item) for item in plan]
        for f in futures:
            f.result()
    except KeyboardInterrupt:
        interrupted = True
        print("\ninterrupted: restoring and reporting what ran", flush=True)
        for f in futures:
            f.cancel()
        stop_all()
    finally:
        pool.shutdown(wait=True)
        for rel, (text, _) in sources.items():
            for r, _ in places:
                path = os.path.join(r, rel)
                with open(path, encoding="utf-8", errors="surrogateescape") as f:
                    if f.read() != text:
                        restore(path, text)
                if os.path.exists(path + BACKUP_SUFFIX):
                    os.remove(path + BACKUP_SUFFIX)

    results.extend(carried)
    order = {m["id"]: i for i, (m, _) in enumerate(all_plan)}
    results.sort(key=lambda r: order[r["id"]])
    survivors = [r for r in results if r["status"] == "survived"]
    print("\nsurvivors (%d):" % len(survivors))
    for r in survivors:
        print("  %s:%d  %s" % (r["file"], r["line"], r["change"]))
    print_table("per file", summarise(results, lambda r: r["file"]))
    print_table("per folder", summarise(results, lambda r: os.path.dirname(r["file"])))
    print("\n%d of %d changes tried in %.0f s%s%s" % (len(results) - len(carried), len(plan), time.time() - started,
                                                    ", %d results carried" % len(carried) if carried else "",
                                                    " (interrupted)" if interrupted else ""))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(dict(paths=args.paths, seed=args.seed, max_per_file=args.max_per_file,
                           results=results), f, indent=1)
    if not use_copies:
        # Leave the build folder matching the restored sources.
        for tests in test_sets:
            workers[0].build([t[0] for t in tests])
    return 130 if interrupted else 0


if __name__ == "__main__":
    sys.exit(main())
