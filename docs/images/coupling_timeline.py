#!/usr/bin/env python3
"""Draws coupling_timeline.png for coupling.md: two coupling steps, the second
one repeated, with the stagger fraction b = 0.5.

    python3 docs/images/coupling_timeline.py docs/images/coupling_timeline.png

The motion curves follow the rules of the quadratic coupling conditions: each
call continues from the state at the start of its interval and passes through
the newest point at the newest coupling time."""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

b = 0.5                                   # stagger fraction
t = [0.0, 1.0, 2.0]                       # coupling times t0, t1, t2 (one step = 1)
x = [0.0, 0.6, 1.0]                       # accepted positions at those times
rejected = 1.45                           # the first iterate of the second step


def lag(a, c):
    return b * a + (1.0 - b) * c


def quadratic(tS, x0, u0, tN, xN):
    """Start state (x0, u0) at tS, through xN at tN: value and rate functions."""
    a = 2.0 * (xN - x0 - u0 * (tN - tS)) / (tN - tS) ** 2
    return (lambda s: x0 + (u0 + 0.5 * a * (s - tS)) * (s - tS),
            lambda s: u0 + a * (s - tS))


# Call 1: times (t0, t0, t1) after the rest at t0 = the start.
A1, B1 = lag(t[0], t[0]), lag(t[0], t[1])
x1, v1 = quadratic(A1, x[0], 0.0, t[1], x[1])
# Call 2 (new step) and call 3 (its repeat): times (t0, t1, t2), same start.
A2, B2 = lag(t[0], t[1]), lag(t[1], t[2])
x2r, _ = quadratic(A2, x1(B1), v1(B1), t[2], rejected)
x2, _ = quadratic(A2, x1(B1), v1(B1), t[2], x[2])


def samples(lo, hi, n=60):
    return [lo + (hi - lo) * i / (n - 1) for i in range(n)]


fig, (top, bottom) = plt.subplots(2, 1, figsize=(9.0, 6.4), sharex=True,
                                  gridspec_kw={"height_ratios": [1.15, 1.0]})

# ---- motion of a coupled point --------------------------------------------
for f, lo, colour, style, label in [
        (x1, A1, "tab:blue", "-", "call 1"),
        (x2r, A2, "tab:red", "-", "call 2 (rejected iterate)"),
        (x2, A2, "tab:green", "-", "call 3 (repeat, accepted)")]:
    hi = B1 if f is x1 else B2
    end = t[1] if f is x1 else t[2]
    s = samples(lo, hi)
    top.plot(s, [f(v) for v in s], style, color=colour, lw=2.2, label=label)
    s = samples(hi, end, 20)
    top.plot(s, [f(v) for v in s], ":", color=colour, lw=1.4)
top.plot(t, x, "o", color="black", ms=7, label="X sent by the caller (accepted)")
top.plot([t[2]], [rejected], "o", mfc="white", mec="tab:red", ms=7,
         label="X of the rejected iterate")
top.set_ylabel("position of a\ncoupled point")
top.legend(loc="upper left", fontsize=8.5, frameon=False)
top.set_title("One coupled call advances the lines over the lagged interval "
              "[b t0 + (1-b) t1, (1-b) t2 + b t1]   (here b = 0.5)", fontsize=10)
top.text(0.02, 0.05, "solid: motion over the interval advanced;  dotted: its "
         "continuation to the newest coupling time, through X", fontsize=8,
         transform=top.transAxes, color="0.3")

# ---- the calls ---------------------------------------------------------------
rows = [
    (3, A1, B1, "tab:blue", "call 1: tarvoSolve(X(t1), F, t0, t1)",
     "new step: the start state is saved"),
    (2, A2, B2, "tab:red", "call 2: tarvoSolve(X~(t2), F, t1, t2)",
     "t1 >= (t0+t1)/2: new step,\nthe state reached by call 1 is saved"),
    (1, A2, B2, "tab:green", "call 3: tarvoSolve(X(t2), F, t1, t2)",
     "t1 < (t1+t2)/2: repeat,\nthe saved state is restored"),
]
for y, lo, hi, colour, call, note in rows:
    bottom.plot([lo, hi], [y, y], color=colour, lw=7, solid_capstyle="butt")
    bottom.plot([hi], [y], marker=">", color=colour, ms=9)
    bottom.annotate("F returned\n(instant tB)", (hi, y), xytext=(hi + 0.05, y + 0.22),
                    fontsize=7.5, color=colour)
    bottom.text(-0.55, y + 0.18, call, fontsize=8.5, family="monospace")
    bottom.text(-0.55, y - 0.12, note, fontsize=8, color="0.3", va="top")
bottom.annotate("", xy=(A2, 1.15), xytext=(B2, 2.0),
                arrowprops=dict(arrowstyle="->", color="tab:red", lw=1.2,
                                connectionstyle="arc3,rad=0.25"))
bottom.text(0.78, 1.45, "restore", color="tab:red", fontsize=8)
for v, name in zip(t, ["t0", "t1", "t2"]):
    for ax in (top, bottom):
        ax.axvline(v, color="0.75", lw=0.8, zorder=0)
    bottom.text(v, 0.12, name, ha="center", fontsize=9)
for v, name in [(B1, "tB of call 1\n= tA of calls 2, 3"), (B2, "tB of calls 2, 3")]:
    bottom.axvline(v, color="0.6", lw=0.8, ls="--", zorder=0)
    bottom.text(v, 3.55, name, ha="center", fontsize=7.5, color="0.35")
bottom.set_ylim(0.0, 4.0)
bottom.set_yticks([])
bottom.set_xlim(-0.6, 2.55)
bottom.set_xticks([0.0, 0.5, 1.0, 1.5, 2.0])
bottom.set_xlabel("time (one coupling step = 1)")
for ax in (top, bottom):
    ax.spines[["top", "right"]].set_visible(False)
fig.tight_layout()
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "coupling_timeline.png", dpi=130)
