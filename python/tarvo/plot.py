"""PNG plots of a tarvo results directory.

    python3 -m tarvo.plot RESULTS [-o DIR] [-t T [T ...]]

writes into DIR (default RESULTS/plots):
  shapes.png        line shapes at the chosen instants: vertical plane (x-z) and plan view (x-y),
                    with the still water level and the seabed (ground.level); the legend
                    stands beside the plots
  tension_envelope.png  least and greatest tension along every line over the run, with
                    the tension at the first instant
  end_tension.png   tension magnitude at the upper (fairlead) and lower (anchor) end of every
                    line: its first and last quadrature point, the upper being the one
                    higher up on average
  along_line.png    tension and strain along every line at the last instant
  bodies.png        position and roll, pitch, yaw of every rigid body (if there are any)
"""

import argparse
import pathlib
import sys

import numpy as np

from .results import read_results


def pick_records(times, wanted=None, count=5):
    """Record numbers nearest to the wanted times; without wanted times,
    count instants spread evenly from the first to the last record."""
    times = np.asarray(times)
    if times.size == 0:
        return []
    if wanted:
        picks = [int(np.argmin(np.abs(times - t))) for t in wanted]
    else:
        picks = np.unique(np.linspace(0, times.size - 1, min(count, times.size)).round())
    return sorted(set(int(p) for p in picks))


def upper_end_first(line, results):
    """True when the first point of the line lies higher than its last, on average."""
    z = results.to_3d(line.position)[:, 2, :]
    last = line.n_points - 1
    return np.nanmean(z[:, 0]) >= np.nanmean(z[np.arange(z.shape[0]), last])


def _figure(plt, rows, cols, width=10.0, height=3.6):
    fig, axes = plt.subplots(rows, cols, figsize=(width, height * rows), squeeze=False)
    return fig, axes


def _shape_axes(plt):
    fig = plt.figure(figsize=(12.0, 4.6))
    grid = fig.add_gridspec(1, 3, width_ratios=[1, 1, 0.32])
    side, plan, key = (fig.add_subplot(grid[0, i]) for i in range(3))
    return fig, side, plan, key


def plot_shapes(results, plt, records):
    fig, side, plan, key = _shape_axes(plt)
    colours = plt.cm.viridis(np.linspace(0, 0.9, max(len(records), 1)))
    low, high = np.inf, -np.inf
    for name, line in results.cables.items():
        p = results.to_3d(line.position)
        for colour, r in zip(colours, records):
            nq = line.points(r)
            label = f"{name}, t = {line.time[r]:g} s" if len(results.cables) > 1 \
                else f"t = {line.time[r]:g} s"
            side.plot(p[r, 0, :nq], p[r, 2, :nq], color=colour, label=label)
            plan.plot(p[r, 0, :nq], p[r, 1, :nq], color=colour)
            low, high = min(low, np.nanmin(p[r, 2, :nq])), max(high, np.nanmax(p[r, 2, :nq]))
    level = results.input.float("waterLevel", 1e32)
    if abs(level) < 1e31:
        side.axhline(level, color="tab:blue", lw=0.8, ls="--", label="still water level")
        high = max(high, level)
    ground = results.input.float("ground.level", -1e32)
    if abs(ground) < 1e31:
        depth = max(high, ground) - min(low, ground)
        side.axhspan(ground - 0.08 * max(depth, 1.0), ground, color="tan", alpha=0.6, lw=0)
        side.axhline(ground, color="saddlebrown", lw=1.2, label="seabed")
    side.set(xlabel="x [m]", ylabel="z [m]", title="Vertical plane")
    plan.set(xlabel="x [m]", ylabel="y [m]", title="Plan view")
    for ax in (side, plan):
        ax.set_aspect("equal", adjustable="datalim")
        ax.grid(True, lw=0.3)
    # The legend has its own panel, so that it never hides a line.
    key.axis("off")
    key.legend(*side.get_legend_handles_labels(), loc="center left", fontsize="small",
               frameon=False)
    return fig


def tension_envelope(line):
    """(s, least, greatest) tension magnitude [N] over all records along the line:
    at its points for a fixed mesh, for an adaptive line on 200 points along the
    longest mesh (each record interpolated in s)."""
    t = line.tension_magnitude
    if not line.adaptive:
        return line.s, np.nanmin(t, axis=0), np.nanmax(t, axis=0)
    s = np.linspace(0, np.nanmax(line.s), 200)
    rows = []
    for r in range(line.n_records):
        nq = line.points(r)
        rows.append(np.interp(s, line.arc_length(r), t[r, :nq]))
    rows = np.array(rows)
    return s, rows.min(axis=0), rows.max(axis=0)


def plot_tension_envelope(results, plt):
    fig, axes = _figure(plt, 1, 1, height=4.2)
    ax = axes[0, 0]
    colours = plt.cm.tab10(np.arange(len(results.cables)) % 10)
    for colour, (name, line) in zip(colours, results.cables.items()):
        s, least, greatest = tension_envelope(line)
        ax.fill_between(s, least / 1e3, greatest / 1e3, color=colour, alpha=0.3,
                        label=f"{name}: least to greatest")
        ax.plot(s, greatest / 1e3, color=colour, lw=1.0)
        ax.plot(s, least / 1e3, color=colour, lw=1.0)
        nq = line.points(0)
        ax.plot(line.arc_length(0), line.tension_magnitude[0, :nq] / 1e3, color=colour, lw=0.8,
                ls="--", label=f"{name}: t = {line.time[0]:g} s")
    first = next(iter(results.cables.values())).time
    ax.set(xlabel="arc length s [m]", ylabel="tension [kN]",
           title=f"Tension envelope, t = {first[0]:g} to {first[-1]:g} s")
    ax.grid(True, lw=0.3)
    ax.legend(fontsize="small", loc="upper left", bbox_to_anchor=(1.01, 1.0), frameon=False)
    return fig


def plot_end_tension(results, plt):
    fig, axes = _figure(plt, 2, 1)
    upper, lower = axes[:, 0]
    for name, line in results.cables.items():
        ends = line.end_tension() / 1e3
        top, bottom = (0, 1) if upper_end_first(line, results) else (1, 0)
        upper.plot(line.time, ends[:, top], label=name)
        lower.plot(line.time, ends[:, bottom], label=name)
    upper.set(ylabel="tension [kN]", title="Upper end (fairlead)")
    lower.set(xlabel="time [s]", ylabel="tension [kN]", title="Lower end (anchor)")
    for ax in (upper, lower):
        ax.grid(True, lw=0.3)
        ax.legend(fontsize="small")
    return fig


def plot_along_line(results, plt):
    fig, axes = _figure(plt, 2, 1)
    tension, strain = axes[:, 0]
    t = None
    for name, line in results.cables.items():
        r = line.n_records - 1
        nq = line.points(r)
        s = line.arc_length(r)
        tension.plot(s, line.tension_magnitude[r, :nq] / 1e3, label=name)
        strain.plot(s, line.strain[r, :nq], label=name)
        t = line.time[r]
    tension.set(ylabel="tension [kN]", title=f"Along the lines at t = {t:g} s")
    strain.set(xlabel="arc length s [m]", ylabel="strain [-]")
    for ax in (tension, strain):
        ax.grid(True, lw=0.3)
        ax.legend(fontsize="small")
    return fig


def plot_bodies(results, plt):
    fig, axes = _figure(plt, 2, 1)
    position, angles = axes[:, 0]
    for name, body in results.bodies.items():
        for c, axis in enumerate("xyz"):
            position.plot(body.time, body.position[:, c], label=f"{name} {axis}")
        for c, angle in enumerate(("roll", "pitch", "yaw")):
            angles.plot(body.time, body.rpy[:, c], label=f"{name} {angle}")
    position.set(ylabel="position [m]", title="Rigid bodies")
    angles.set(xlabel="time [s]", ylabel="angle [deg]")
    for ax in (position, angles):
        ax.grid(True, lw=0.3)
        ax.legend(fontsize="small", ncol=3)
    return fig


def write_plots(directory, output=None, times=None, dpi=100):
    """Writes the PNG files; returns their paths."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    results = read_results(directory)
    output = pathlib.Path(output) if output else results.directory / "plots"
    output.mkdir(parents=True, exist_ok=True)
    figures = {}
    lines = [l for l in results.cables.values() if l.has_points and l.n_records > 0]
    if len(lines) < len(results.cables):
        results.cables = {n: l for n, l in results.cables.items() if l in lines}
    if lines:
        records = pick_records(lines[0].time, times)
        figures["shapes.png"] = plot_shapes(results, plt, records)
        figures["end_tension.png"] = plot_end_tension(results, plt)
        figures["along_line.png"] = plot_along_line(results, plt)
        figures["tension_envelope.png"] = plot_tension_envelope(results, plt)
    if any(b.time.size for b in results.bodies.values()):
        figures["bodies.png"] = plot_bodies(results, plt)
    written = []
    for name, fig in figures.items():
        fig.tight_layout()
        fig.savefig(output / name, dpi=dpi)
        plt.close(fig)
        written.append(output / name)
    return written


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m tarvo.plot",
                                     description="PNG plots of a tarvo results directory.")
    parser.add_argument("results", help="results directory")
    parser.add_argument("-o", "--output", help="directory of the PNG files (default RESULTS/plots)")
    parser.add_argument("-t", "--times", type=float, nargs="+",
                        help="instants of the shape plot [s] (default: five spread over the run)")
    parser.add_argument("--dpi", type=int, default=100)
    args = parser.parse_args(argv)
    try:
        written = write_plots(args.results, args.output, args.times, args.dpi)
    except (OSError, ValueError) as error:
        print(f"tarvo.plot: {error}")
        return 1
    if not written:
        print(f"tarvo.plot: nothing to plot in {args.results} (no point-wise line results, "
              "no bodies)")
        return 1
    for path in written:
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
