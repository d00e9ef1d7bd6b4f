"""Helpers shared by the validation cases: running the driver, reading its
text result files, Gauss-Lobatto-Legendre quadrature, fits and the rows of the
report. Pure Python (math only), so every check runs without numpy."""
