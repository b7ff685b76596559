"""The checks of a test script run by CTest: a failed check is printed and kept, and finish() ends
the script with a line that counts them and exit code 1 if there are any (0 otherwise)."""
import contextlib
import shutil
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def finish():
    print(f"{'FAIL' if failures else 'PASS'}: {len(failures)} failures")
    sys.exit(1 if failures else 0)


@contextlib.contextmanager
def scratch_folder(prefix):
    """A folder for the script's files: removed at the end when every check passed, else kept and
    named, so that a failure can be looked into."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield work
    finally:
        if failures:
            print("kept", work)
        else:
            shutil.rmtree(work)
