#!/usr/bin/env python3
"""Runs scripts/text-rows on the fixtures beside this file.

generate/good must give exactly expected_rows.inc and expected_coverage.inc; every other folder
under generate/ and check/faults must fail with exactly the lines of its expected.err; check/clean
and generate/good must pass the check.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "..", "scripts", "text-rows")


def run(args, cwd):
    p = subprocess.run([sys.executable, SCRIPT] + args, cwd=cwd, capture_output=True, text=True)
    return p.returncode, p.stderr


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    failures = []
    generate = os.path.join(HERE, "generate")
    with tempfile.TemporaryDirectory() as tmp:
        rows = os.path.join(tmp, "rows.inc")
        coverage = os.path.join(tmp, "coverage.inc")
        for case in sorted(os.listdir(generate)):
            folder = os.path.join(generate, case)
            for old in (rows, coverage):
                if os.path.exists(old):
                    os.remove(old)
            code, err = run(["generate", case, rows, coverage], generate)
            if case == "good":
                if code != 0:
                    failures.append("good: exit %d: %s" % (code, err))
                    continue
                for made, expected in ((rows, "expected_rows.inc"), (coverage, "expected_coverage.inc")):
                    if read(made) != read(os.path.join(folder, expected)):
                        failures.append("good: output differs from %s" % expected)
                continue
            expected = read(os.path.join(folder, "expected.err"))
            if code != 1 or err != expected:
                failures.append("%s: exit %d, said %r, expected %r" % (case, code, err, expected))
            if os.path.exists(rows) or os.path.exists(coverage):
                failures.append("%s: wrote output despite the fault" % case)
    check = os.path.join(HERE, "check")
    code, err = run(["check", "faults"], check)
    expected = read(os.path.join(check, "faults", "expected.err"))
    if code != 1 or err != expected:
        failures.append("check faults: exit %d, said:\n%s\nexpected:\n%s" % (code, err, expected))
    for folder, cwd in (("clean", check), ("good", generate)):
        code, err = run(["check", folder], cwd)
        if code != 0:
            failures.append("check %s: exit %d: %s" % (folder, code, err))
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
