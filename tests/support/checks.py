"""The checks of a test script run by CTest: a failed check is printed and kept, and finish() ends
the script with a line that counts them and exit code 1 if there are any (0 otherwise)."""
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def finish():
    print(f"{'FAIL' if failures else 'PASS'}: {len(failures)} failures")
    sys.exit(1 if failures else 0)
