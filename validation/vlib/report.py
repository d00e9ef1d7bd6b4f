"""Rows of the validation report: one compared quantity each."""

import math


class Row:
    """quantity: what is compared; reference: the independent value; value:
    tarvo's; tol: the relative (or, with absolute=True, absolute) tolerance;
    basis: one line on where the tolerance comes from."""

    def __init__(self, case, quantity, reference, value, tol, unit="", absolute=False,
                 basis="", minimum=None):
        self.case = case
        self.quantity = quantity
        self.reference = reference
        self.value = value
        self.tol = tol
        self.unit = unit
        self.absolute = absolute
        self.basis = basis
        self.minimum = minimum

    @property
    def error(self):
        if self.minimum is not None:
            return None
        err = abs(self.value - self.reference)
        if not self.absolute:
            err /= abs(self.reference) if self.reference != 0 else 1.0
        return err

    @property
    def passed(self):
        if self.value is None or (isinstance(self.value, float) and math.isnan(self.value)):
            return False
        if self.minimum is not None:
            return self.value >= self.minimum
        return self.error <= self.tol

    def line(self):
        status = "pass" if self.passed else "FAIL"
        if self.minimum is not None:
            return "%-14s %-48s ref %-12s tarvo %-12.6g need >= %-8g %s" % (
                self.case, self.quantity, self.reference, self.value, self.minimum, status)
        kind = "abs" if self.absolute else "rel"
        return "%-14s %-48s ref %-12.6g tarvo %-12.6g %s err %-9.2e tol %-8.1e %s" % (
            self.case, self.quantity, self.reference, self.value, kind, self.error,
            self.tol, status)


def summarise(rows):
    """Prints every row and a closing count; returns True when all pass."""
    for r in rows:
        print(r.line())
    failed = sum(1 for r in rows if not r.passed)
    print("%d passed, %d failed" % (len(rows) - failed, failed))
    return failed == 0
