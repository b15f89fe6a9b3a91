#!/usr/bin/env python3
"""Turns the results of tools/bench.sh into the tables of docs/performance.md.

Reads one folder per build ("after", and "before" when a baseline was
measured): the Google Benchmark JSON files (medians of the repetitions) and
the /usr/bin/time -v logs of the whole-process runs. Prints Markdown.
"""
import json
import re
import sys
from pathlib import Path


def medians(folder):
    out = {}
    for path in sorted(Path(folder).glob("*.json")):
        for b in json.loads(path.read_text())["benchmarks"]:
            if b.get("aggregate_name") == "median":
                out[b["run_name"]] = b
    return out


def cpu_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale


def real_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def time_log(path):
    """Wall, CPU (user + system) in seconds and peak RSS in MiB of a time -v log."""
    if not Path(path).exists():
        return None
    text = Path(path).read_text()

    def field(name):
        m = re.search(re.escape(name) + r":\s*(.+)", text)
        return m.group(1).strip() if m else None

    wall = field("Elapsed (wall clock) time (h:mm:ss or m:ss)")
    if wall is None:  # still running, or failed
        return None
    parts = [float(p) for p in wall.split(":")]
    seconds = 0.0
    for p in parts:
        seconds = seconds * 60 + p
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    rss = int(field("Maximum resident set size (kbytes)")) / 1024
    return seconds, cpu, rss


SIZES = [("640x352", "w:640/h:352"), ("1920x1080", "w:1920/h:1080"), ("3840x2160", "w:3840/h:2160")]


def fmt(v, unit="ms"):
    return "—" if v is None else f"{v:.2f} {unit}" if v < 100 else f"{v:.0f} {unit}"


def ratio(a, b):
    return "—" if a is None or b is None or b == 0 else f"{a / b:.2f}"


def get(m, name):
    b = m.get(name)
    return None if b is None else cpu_ms(b)


def section_frame(runs):
    print("### Software frame (five slots in the three modes and the logo)\n")
    print("CPU time per frame, medians; ratios against the anchors of the same run.\n")
    head = "| size | build | device | pixman | memory floor | pixman / device | device / floor |"
    print(head)
    print("|---|---|---|---|---|---|---|")
    for size, arg in SIZES:
        for label, m in runs:
            dev = get(m, f"BM_frame_device/{arg}")
            pix = get(m, f"BM_frame_pixman/{arg}")
            flo = get(m, f"BM_frame_memory_floor/{arg}")
            print(f"| {size} | {label} | {fmt(dev)} | {fmt(pix)} | {fmt(flo)} | "
                  f"{ratio(pix, dev)} | {ratio(dev, flo)} |")
    print()
    names = ["alpha, keyed image", "add, opaque image", "colour", "alpha, opaque image",
             "add, keyed image", "logo (atlas, alpha)"]
    print("Per layer at 1920x1080 (the draw alone, over the finished frame). pixman has no "
          "colour blend: its row 2 is an OVER layer standing in for it, to be read against "
          "our own colour layer and our own alpha layers.\n")
    print("| layer | build | device | pixman | pixman / device |")
    print("|---|---|---|---|---|")
    for i, name in enumerate(names):
        for label, m in runs:
            dev = get(m, f"BM_layer_device/{i}")
            pix = get(m, f"BM_layer_pixman/{i}")
            print(f"| {i}: {name} | {label} | {fmt(dev)} | {fmt(pix)} | {ratio(pix, dev)} |")
    print()


def section_texture(runs):
    print("### Texture creation (the 42 art images, per image)\n")
    print("| build | create_texture | zlib inflate alone | plain libpng | create / inflate | "
          "libpng / create | slowest image to create |")
    print("|---|---|---|---|---|---|---|")
    for label, m in runs:
        per = lambda n: None if get(m, n) is None else get(m, n) / 42  # noqa: E731
        c, i, p = per("BM_create_texture"), per("BM_inflate_idat"), per("BM_libpng_plain")
        b = m.get("BM_create_texture", {})
        slowest = "—"
        if "slowest_ms" in b:
            slowest = f"{fmt(b['slowest_ms'])} (image {int(b['slowest_slot'])}, wall time)"
        print(f"| {label} | {fmt(c)} | {fmt(i)} | {fmt(p)} | {ratio(c, i)} | {ratio(p, c)} | "
              f"{slowest} |")
    print()


def section_worst(runs):
    print("### The worst frame (creates a texture), 1920x1080\n")
    print("The new layer is the fifth alive and its image the slowest of the 42 to create; "
          "CPU time per frame.\n")
    print("| build | as the program has it (new layer at 0) | new layer at full strength | "
          "typical frame (same run) |")
    print("|---|---|---|---|")
    for label, m in runs:
        print(f"| {label} | {fmt(get(m, 'BM_worst_frame/w:1920/h:1080/spawned:1'))} | "
              f"{fmt(get(m, 'BM_worst_frame/w:1920/h:1080/spawned:0'))} | "
              f"{fmt(get(m, 'BM_frame_device/w:1920/h:1080'))} |")
    print()


def section_threads(runs):
    print("### The software device's threads (CHROMAWEAVE_THREADS fixed per row)\n")
    print("Wall time per frame and the CPU time of the whole process, medians; total CPU "
          "against the one-thread frame of the same run.\n")
    print("| size | build | threads | wall | CPU (all threads) | wall speed-up | CPU / one thread |")
    print("|---|---|---|---|---|---|---|")
    for size, arg in SIZES[1:]:
        for label, m in runs:
            name = lambda t: f"BM_frame_threads/{arg}/threads:{t}/process_time/real_time"  # noqa: E731
            one = m.get(name(1))
            for t in (1, 2, 4, 8):
                b = m.get(name(t))
                if b is None:
                    continue
                print(f"| {size} | {label} | {t} | {fmt(real_ms(b))} | {fmt(cpu_ms(b))} | "
                      f"{ratio(real_ms(one), real_ms(b)) if one else '—'} | "
                      f"{ratio(cpu_ms(b), cpu_ms(one)) if one else '—'} |")
    print()


def section_targets(runs, folders):
    """The targets of the threads, the inflate and start-up, each beside its anchor."""
    if not runs:
        return
    label, m = runs[-1]
    print(f"### Against the targets ({label})\n")
    print("| target | anchor (same run) | measured | met |")
    print("|---|---|---|---|")
    thr = lambda a, t: m.get(f"BM_frame_threads/{a}/threads:{t}/process_time/real_time")  # noqa: E731
    for size, arg, limit in (("3840x2160", "w:3840/h:2160", 12.0), ("1920x1080", "w:1920/h:1080", 4.0)):
        b, one = thr(arg, 4), thr(arg, 1)
        if b is None or one is None:
            continue
        print(f"| {size} at most {limit:.0f} ms wall with 4 threads | one thread "
              f"{fmt(real_ms(one))} wall | {fmt(real_ms(b))} | "
              f"{'yes' if real_ms(b) <= limit else 'no'} |")
        r = cpu_ms(b) / cpu_ms(one)
        print(f"| {size}: total CPU with 4 threads at most 1.15x the one-thread frame | "
              f"{fmt(cpu_ms(one))} | {fmt(cpu_ms(b))}: {r:.2f}x | {'yes' if r <= 1.15 else 'no'} |")
    c, i = get(m, "BM_create_texture"), get(m, "BM_inflate_idat")
    if c is not None and i is not None:
        print(f"| texture creation at most 0.6x zlib's inflate alone | inflate {fmt(i / 42)} an "
              f"image | {fmt(c / 42)}: {c / i:.2f}x | {'yes' if c / i <= 0.6 else 'no'} |")
    w, f = get(m, "BM_worst_frame/w:1920/h:1080/spawned:1"), get(m, "BM_frame_device/w:1920/h:1080")
    if w is not None and f is not None:
        print(f"| worst frame at most the typical frame + 2 ms (1920x1080) | typical {fmt(f)} | "
              f"{fmt(w)}: +{w - f:.2f} ms | {'yes' if w - f <= 2 else 'no'} |")
    b = m.get("BM_first_frame/real_time")
    if b is not None:
        print(f"| start-up to the first frame at most 25 ms wall | 25 ms | {fmt(real_ms(b))} wall, "
              f"{fmt(b.get('cpu_ms'))} CPU | {'yes' if real_ms(b) <= 25 else 'no'} |")
    print()


KEYED_WINDOWS = [("152x84", "w:152/h:84"), ("152x112 (preview)", "w:152/h:112"),
                 ("200x110", "w:200/h:110"), ("256x141", "w:256/h:141"),
                 ("320x176", "w:320/h:176")]


def us(v):
    return "—" if v is None else f"{v * 1e3:.0f} µs"


def section_keyed(runs):
    if not any(f"BM_keyed_filter_sample/{KEYED_WINDOWS[0][1]}" in m for _, m in runs):
        return
    print("### The win32 device's keyed filtering (one shrunk keyed layer)\n")
    print("CPU time per call, medians: KeyedFilter::sample of one keyed art layer, against the "
          "software device drawing the same quad on a back buffer of the same size, and the "
          "whole software frame at that size (one thread).\n")
    print("| window | build | sample | software draw, same quad | sample / draw | "
          "whole frame | layers filtered in the frame |")
    print("|---|---|---|---|---|---|---|")
    for window, arg in KEYED_WINDOWS:
        for label, m in runs:
            smp = get(m, f"BM_keyed_filter_sample/{arg}")
            drw = get(m, f"BM_keyed_layer_device/{arg}")
            frame = m.get(f"BM_keyed_frame_device/{arg}")
            if smp is None:
                continue
            filtered = "—" if frame is None else f"{int(frame['filtered_layers'])} of 5"
            print(f"| {window} | {label} | {us(smp)} | {us(drw)} | {ratio(smp, drw)} | "
                  f"{us(None if frame is None else cpu_ms(frame))} | {filtered} |")
    print()


def most_layers(trace):
    """The most layers alive at once in a chromaweave-render trace, and the first step with that many."""
    most, step = 0, 0
    with open(trace) as f:
        for line in f:
            entry = json.loads(line)
            n = len(entry["layers"])
            if n > most:
                most, step = n, entry["step"]
    return most, step


def section_process(folders):
    seed_file = Path(folders[0][1]).parent / "seed" if folders else None
    seed = seed_file.read_text().strip() if seed_file and seed_file.exists() else "1"
    print(f"### Whole process: chromaweave-render --seed {seed}, full screen 1920x1080, "
          "no frames written\n")
    print("Each layer alive holds one 1024x1024 texture (4 MiB); the most alive at once is read "
          "from the run's trace.\n")
    print("| build | steps | wall | CPU | CPU per step | peak RSS | most layers at once (first at step) |")
    print("|---|---|---|---|---|---|---|")
    for label, folder in folders:
        for log in sorted(Path(folder).glob("render-*.time"), key=lambda p: int(p.stem.split("-")[1])):
            steps = int(log.stem.split("-")[1])
            t = time_log(log)
            if t is None:
                continue
            wall, cpu, rss = t
            layers = log.with_suffix(".layers")
            most = layers.read_text().strip() if layers.exists() else "—"
            print(f"| {label} | {steps} | {wall:.1f} s | {cpu:.1f} s | "
                  f"{cpu / steps * 1e3:.2f} ms | {rss:.1f} MiB | {most} |")
    print()
    print("### Start-up: exec to the first rendered frame (--steps 2), 1920x1080\n")
    print("| build | wall | CPU |")
    print("|---|---|---|")
    for label, folder in folders:
        m = medians(folder)
        b = m.get("BM_first_frame/real_time")
        if b is None:
            continue
        print(f"| {label} | {fmt(real_ms(b))} | {fmt(b.get('cpu_ms'))} |")
    print()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--most-layers":
        most, step = most_layers(sys.argv[2])
        print(f"{most} ({step})")
        return
    folders = []
    for arg in sys.argv[1:]:
        label, _, folder = arg.partition("=")
        folders.append((label, folder))
    runs = [(label, medians(folder)) for label, folder in folders]
    section_targets(runs, folders)
    section_frame(runs)
    section_threads(runs)
    section_texture(runs)
    section_worst(runs)
    section_keyed(runs)
    section_process(folders)


if __name__ == "__main__":
    main()
