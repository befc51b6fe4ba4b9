"""The benchmarks' shared reading of the game's trace and their table of figures."""
import statistics


def trace_lines(path):
    """The game's trace lines "tiberlund-trace <what> <frames> <time>" as (what, time)."""
    out = []
    for line in open(path, errors="replace"):
        p = line.split()
        if len(p) == 4 and p[0] == "tiberlund-trace":
            out.append((p[1], float(p[3])))
    return out


def median_range(rows, fig):
    """(median, min, max) of a figure over the rows that have it, or None."""
    col = [row[fig] for row in rows if fig in row and row[fig] == row[fig]]
    return (statistics.median(col), min(col), max(col)) if col else None


def ratio(rows, peer_rows, fig):
    """The median of the rounds' ratios of a figure to the peer's."""
    pairs = [(a[fig], b[fig]) for a, b in zip(rows, peer_rows)
             if fig in a and fig in b and a[fig] == a[fig] and b[fig] > 0]
    return statistics.median(a / b for a, b in pairs) if pairs else None


def print_table(results, figs, peer="peer", ratios=("first frame (ms)", "peak memory (MB)")):
    """A Markdown table: each figure's median (min .. max) for each kind of
    run in `results` (kind: its rows), then the ratios to the peer's."""
    kinds = list(results)
    print("| figure | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    for fig in figs:
        cells = []
        for k in kinds:
            m = median_range(results[k], fig)
            cells.append("–" if m is None else f"{m[0]:.1f} ({m[1]:.1f} .. {m[2]:.1f})")
        print(f"| {fig} | " + " | ".join(cells) + " |")
    for fig in ratios:
        cells = []
        for k in kinds:
            q = ratio(results[k], results[peer], fig) if k != peer else 1.0
            cells.append("–" if q is None else f"{q:.2f}x")
        print(f"| {fig.split(' (')[0]}, to the peer (median of the rounds' ratios) | " +
              " | ".join(cells) + " |")
