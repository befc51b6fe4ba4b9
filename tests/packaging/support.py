"""What the packaging checks share: one line per check, and the exit code."""

SKIP = 77  # CTest's SKIP_RETURN_CODE for these checks

failures = []


def check(name, ok, detail=""):
    """Prints PASS or FAIL for one check; a failed one is counted."""
    print(("PASS  " if ok else "FAIL  ") + name + ("" if ok or not detail else ": " + str(detail)),
          flush=True)
    if not ok:
        failures.append(name)
    return ok


def exit_code():
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0
