#!/usr/bin/python3
"""scripts/ctest-summary against a recorded ctest log: a failed expectation, a crash and a time-out."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "ctest-summary")
LOG = os.path.join(HERE, "data", "failing_ctest.log")


def summary(log, *extra):
    run = subprocess.run([sys.executable, SCRIPT, log, *extra], capture_output=True, text=True, check=False)
    return run.returncode, run.stdout


class CtestSummary(unittest.TestCase):
    def test_names_every_failed_test_and_shows_the_expectation(self):
        code, out = summary(LOG)
        self.assertEqual(code, 1)
        for name, result in [("beta_ui_test", "Failed"), ("gamma_test", "Exception: SegFault"),
                             ("delta_test", "Timeout")]:
            self.assertIn(f"FAILED: {name} ({result})", out)
        self.assertIn("beta_ui_test.cpp:6: Failure", out)
        self.assertIn("Which is: 3", out)
        self.assertIn("the tapped tile shows loading", out)
        # The passing program's output is not repeated, and the very last line names the failures.
        self.assertNotIn("alpha_test", out)
        self.assertEqual(out.rstrip().splitlines()[-1], "3 failed test(s): beta_ui_test, gamma_test, delta_test")

    def test_an_expectation_above_the_tail_is_still_shown(self):
        code, out = summary(LOG, "--lines", "10")
        self.assertEqual(code, 1)
        block = out.split("FAILED: beta_ui_test")[1].split("FAILED: gamma_test")[0]
        self.assertIn("failed expectation (above the tail)", block)
        self.assertIn("the tapped tile shows loading", block)
        self.assertIn("last 10 lines of beta_ui_test", block)
        self.assertNotIn("log line 100 of", block)
        # A crash's output (its last test started) is shown whole when it is short.
        self.assertIn("[ RUN      ] Gamma.CrashesAtExit", out.split("FAILED: gamma_test")[1])

    def test_the_tail_holds_the_last_lines_of_the_output(self):
        _, out = summary(LOG)
        block = out.split("FAILED: beta_ui_test")[1].split("FAILED: gamma_test")[0]
        self.assertIn("last 80 lines of beta_ui_test", block)
        self.assertIn("log line 58 of the page's run", block)
        self.assertNotIn("log line 57 of the page's run", block)
        self.assertIn(" 1 FAILED TEST", block)

    def test_a_passing_run_prints_nothing(self):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as log:
            log.write("Test project /work/build\n")
            log.write("    Start 1: alpha_test\n")
            log.write("1/1 Test #1: alpha_test .......................   Passed    0.04 sec\n\n")
            log.write("100% tests passed, 0 tests failed out of 1\n")
            path = log.name
        try:
            code, out = summary(path)
        finally:
            os.unlink(path)
        self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
