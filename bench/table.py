#!/usr/bin/env python3
"""Measures every row of the performance table, ours beside its reference in the same run,
and prints medians and ratios. Called by bench/run.sh after the build."""
import http.client
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BRIMVALE_BUILD", os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "brimvale")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))

rows = []


def row(what, ours, ref_name, ref, ratio, target):
    rows.append((what, ours, ref_name, ref, ratio, target))
    print(f"  measured: {what}: {ours} | {ref_name}: {ref} | {ratio}", file=sys.stderr, flush=True)


def isolated_env(work):
    env = dict(os.environ)
    for k in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(k, None)
    env.update(HOME=f"{work}/home", XDG_DATA_HOME=f"{work}/data", XDG_CONFIG_HOME=f"{work}/config",
               XDG_CACHE_HOME=f"{work}/cache")
    for d in ("home", "data", "config", "cache"):
        os.makedirs(f"{work}/{d}", exist_ok=True)
    return env


def run_measured(argv, env=None):
    """Wall seconds and peak RSS (KiB) of one process. The peak comes from /usr/bin/time: a
    child forked from this Python would report Python's own size as its peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        t0 = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - t0
        if p.returncode != 0:
            raise RuntimeError(f"{argv[0]} {argv[1:3]} failed: {p.returncode}")
        return elapsed, int(report.read().split()[-1])


def median_run(argv, env=None, runs=RUNS, before=None):
    times, peaks = [], []
    for _ in range(runs):
        if before:
            before()
        t, kb = run_measured(argv, env)
        times.append(t)
        peaks.append(kb)
    return statistics.median(times), statistics.median(peaks)


def latencies(port, method, path, body, headers, count):
    conn = http.client.HTTPConnection("127.0.0.1", port)
    conn.connect()
    conn.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    out = []
    for _ in range(count):
        t0 = time.perf_counter()
        conn.request(method, path, body=body, headers=headers)
        res = conn.getresponse()
        res.read()
        out.append(time.perf_counter() - t0)
        if res.status != 200:
            raise RuntimeError(f"{method} {path}: {res.status}")
    conn.close()
    return out


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def start_ours(work):
    env = isolated_env(work)
    p = subprocess.Popen([BIN, "--serve"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    url = p.stdout.readline().strip()
    port = int(url.split(":")[2].split("/")[0])
    return p, port, url.split("token=")[1]


def start_reference(root):
    p = subprocess.Popen(["node", os.path.join(ROOT, "bench", "reference_server.js"), root],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return p, int(p.stdout.readline().strip())


def stop(p):
    p.terminate()
    p.wait()


def main_script():
    assets = os.path.join(ROOT, "ui", "dist", "assets")
    scripts = [f for f in os.listdir(assets) if f.endswith(".js")]
    return "assets/" + max(scripts, key=lambda f: os.path.getsize(os.path.join(assets, f)))


def bench_bridge(work):
    ours, port, token = start_ours(work)
    ref, ref_port = start_reference(os.path.join(ROOT, "ui", "dist"))
    try:
        body = json.dumps({"name": "get_app_language", "args": {}})
        hdr = {"X-Brimvale-Token": token, "Content-Type": "application/json"}
        o50, o99, r50, r99 = [], [], [], []
        for _ in range(RUNS):
            o = latencies(port, "POST", "/api/invoke", body, hdr, 400)
            r = latencies(ref_port, "POST", "/api/invoke", body, {"Content-Type": "application/json"}, 400)
            o50.append(pct(o, 50)); o99.append(pct(o, 99)); r50.append(pct(r, 50)); r99.append(pct(r, 99))
        a, b, c, d = (statistics.median(x) * 1000 for x in (o50, o99, r50, r99))
        row("Browser-mode bridge, small command, kept-alive connection", f"p50 {a:.2f} ms, p99 {b:.2f} ms",
            "minimal node HTTP server", f"p50 {c:.2f} ms, p99 {d:.2f} ms", f"{a / c:.2f} (p50)",
            "p50 ≤ 1 ms, p99 ≤ 5 ms")

        script = main_script()
        size = os.path.getsize(os.path.join(ROOT, "ui", "dist", script))
        hdr = {"X-Brimvale-Token": token, "Accept-Encoding": "br"}
        ours_t, ref_t = [], []
        for _ in range(RUNS):
            ours_t.append(statistics.median(latencies(port, "GET", "/" + script, None, hdr, 30)))
            ref_t.append(statistics.median(latencies(ref_port, "GET", "/" + script, None, {}, 30)))
        a, b = statistics.median(ours_t) * 1000, statistics.median(ref_t) * 1000
        row(f"Browser mode: main script ({size // 1000} KB) with `Accept-Encoding: br`", f"{a:.2f} ms per request",
            "static file server (node), uncompressed", f"{b:.2f} ms", f"{a / b:.2f}", "≤ 2")
        with open(f"/proc/{ours.pid}/status") as f:
            rss = next(line for line in f if line.startswith("VmRSS")).split()[1]
        print(f"  browser mode RSS after the runs: {int(rss) // 1024} MiB", file=sys.stderr)
    finally:
        stop(ours)
        stop(ref)


def bench_invoke(work):
    env = isolated_env(work)
    t, kb = median_run([BIN, "--invoke", "get_app_language", "{}"], env, runs=RUNS * 3)
    rt, rkb = median_run(["/usr/bin/python3", "-c", "pass"], runs=RUNS * 3)
    row("`--invoke get_app_language`", f"{t:.3f} s, {kb // 1024} MB", "`/usr/bin/python3 -c pass`",
        f"{rt:.3f} s, {rkb // 1024} MB", f"{t / rt:.2f}", "≤ 1.0")


def bench_extract(work):
    env = isolated_env(work)
    data = f"{work}/data/com.brimvale.app"
    src = f"{work}/small"
    os.makedirs(data, exist_ok=True)
    for i in range(1, 5001):
        d = f"{src}/Addon{i % 50}"
        os.makedirs(d, exist_ok=True)
        with open(f"{d}/file{i}.lua", "w") as f:
            f.write(f"local x = {i} -- some addon code line\n" * 20)
    subprocess.run(["zip", "-qr", f"{data}/small.zip", "."], cwd=src, check=True)
    out = f"{data}/out"
    clean = lambda: shutil.rmtree(out, ignore_errors=True)
    args = json.dumps({"zipPath": f"{data}/small.zip", "extractPath": out})
    t, _ = median_run([BIN, "--invoke", "extract_zip", args], env, before=clean)
    rt, _ = median_run(["unzip", "-q", "-o", f"{data}/small.zip", "-d", out], env, before=clean)
    row("`extract_zip`, 5,000 small files (via `--invoke`)", f"{t:.3f} s", "`unzip -q`", f"{rt:.3f} s",
        f"{t / rt:.2f}", "≤ 1.0")


def bench_scan():
    exe = os.path.join(BUILD, "bench", "scan_bench")
    out = subprocess.run([exe, f"--benchmark_repetitions={RUNS}", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    med = {b["run_name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]
           if b.get("aggregate_name") == "median"}
    a, b = med["BM_ScanAddOns"], med["BM_PlainReadLoop"]
    row("Scan of 1,000 addon folders (in-process)", f"{a:.1f} ms", "plain readdir + open/read/close loop in C",
        f"{b:.1f} ms", f"{a / b:.2f}", "≤ 1.1 and ≤ 20 ms")


def bench_download(work):
    state = f"{work}/stand-in"
    server = subprocess.Popen(["node", os.path.join(ROOT, "tests/fixtures/services/server.js"), "--state-dir", state],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(600):
            if os.path.exists(f"{state}/ready.json"):
                break
            time.sleep(0.05)
        with open(f"{state}/ready.json") as f:
            port = json.load(f)["port"]
        env = isolated_env(work)
        env["BRIMVALE_CONFIG"] = f"{state}/config.json"
        size = 200 * 1024 * 1024
        url = f"https://forgecdn.localhost:{port}/_bytes/{size}?prefix=PK"
        args = json.dumps({"url": url, "fileName": "bench.zip", "progressId": "bench"})
        runs = max(3, RUNS // 2)
        t, kb = median_run([BIN, "--invoke", "download_zip_from_url", args], env, runs=runs)
        rt, rkb = median_run(["curl", "-s", "--cacert", f"{state}/ca.pem", "-o", f"{work}/curl.bin", url], env,
                             runs=runs)
        mib = size / 1048576
        row("Download 200 MiB from the stand-in", f"{mib / t:.0f} MiB/s, peak {kb / 1024:.1f} MB", "`curl -o`",
            f"{mib / rt:.0f} MiB/s, peak {rkb / 1024:.1f} MB", f"{(mib / t) / (mib / rt):.2f} speed, "
            f"{kb / rkb:.2f} peak", "≥ 0.95 speed, peak ≤ 2× curl")
    finally:
        stop(server)


class Xvfb:
    """A virtual screen of the size the window rows are measured on."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        return self

    def __exit__(self, *exc):
        stop(self.proc)


def process_tree(pid):
    """The process and every descendant (the web and network processes of a window)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def pss_mib(pid):
    total = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total / 1024


def kill_tree(proc):
    for p in reversed(process_tree(proc.pid)):
        try:
            os.kill(p, 15)
        except OSError:
            pass
    proc.wait()


def wait_for(check, limit_s, what):
    deadline = time.perf_counter() + limit_s
    while time.perf_counter() < deadline:
        if check():
            return
        time.sleep(0.005)
    raise RuntimeError(f"timed out waiting for {what}")


def window_env(work, display):
    env = isolated_env(work)
    env.update(DISPLAY=display, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def start_our_window(work, display):
    """Our window on a fresh data folder in developer mode, so the page's start-up line reaches
    the developer log; returns the process, the seconds until the loading screen was gone."""
    env = window_env(work, display)
    subprocess.run([BIN, "--invoke", "set_dev_mode", '{"enabled":true}'], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = subprocess.run([BIN, "--invoke", "get_user_data_path", "{}"], env=env, check=True, capture_output=True,
                         text=True).stdout.strip().strip('"')
    log = os.path.join(log, "dev-mode.log")
    if os.path.exists(log):
        os.remove(log)

    def gone():
        try:
            with open(log) as f:
                return "Loading screen gone" in f.read()
        except OSError:
            return False

    t0 = time.perf_counter()
    proc = subprocess.Popen([BIN], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(gone, 60, "our loading screen to leave")
    return proc, time.perf_counter() - t0


def start_reference_window(work, display, stay):
    env = window_env(work, display)
    t0 = time.perf_counter()
    proc = subprocess.Popen([os.path.join(BUILD, "bench", "min_window")] + (["--stay"] if stay else []), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if proc.stdout.readline().strip() != "ready":
        raise RuntimeError("the reference window never became ready")
    return proc, time.perf_counter() - t0


def bench_window(work):
    ours_t, ref_t, ours_m, ref_m = [], [], [], []
    with Xvfb() as screen:
        for i in range(RUNS):
            proc, t = start_our_window(f"{work}/ours{i}", screen.display)
            kill_tree(proc)
            ours_t.append(t)
            proc, t = start_reference_window(f"{work}/ref{i}", screen.display, stay=False)
            proc.wait()
            ref_t.append(t)
        a, b = statistics.median(ours_t), statistics.median(ref_t)
        row("Window: start to loading screen gone, name shown", f"{a:.2f} s",
            "minimal GTK + WebKitGTK window, page-side ready", f"{b:.2f} s", f"{a / b:.2f}", "≤ 1.3")
        for i in range(max(1, RUNS // 2)):
            for measure_ours in (True, False):
                if measure_ours:
                    proc, ready = start_our_window(f"{work}/mem-ours{i}", screen.display)
                else:
                    proc, ready = start_reference_window(f"{work}/mem-ref{i}", screen.display, stay=True)
                time.sleep(max(0.0, 10 - ready))
                (ours_m if measure_ours else ref_m).append(pss_mib(proc.pid))
                kill_tree(proc)
        a, b = statistics.median(ours_m), statistics.median(ref_m)
        row("Window: PSS 10 s after start (main + web + network process)", f"{a:.0f} MiB", "the same minimal window",
            f"{b:.0f} MiB", f"{a / b:.2f}", "≤ 1.15")


def main():
    only = set(sys.argv[1:])
    steps = [("bridge", bench_bridge), ("invoke", bench_invoke), ("extract", bench_extract), ("scan", None),
             ("download", bench_download), ("window", bench_window)]
    for name, fn in steps:
        if only and name not in only:
            continue
        print(f"measuring {name} ...", file=sys.stderr, flush=True)
        try:
            if fn is None:
                bench_scan()
            else:
                with tempfile.TemporaryDirectory(prefix="brimvale-bench-") as work:
                    fn(work)
        except Exception as e:  # one broken row must not hide the others
            print(f"  {name} failed: {e}", file=sys.stderr)
            rows.append((name, "failed", "", "", "", ""))
    load = os.getloadavg()
    print(f"\nMedians of {RUNS} runs; load average {load[0]:.2f} on {os.cpu_count()} cores.\n")
    print("| What | Ours | Reference | Reference figure | Ratio | Target |")
    print("|---|---|---|---|---|---|")
    for what, ours, ref_name, ref, ratio, target in rows:
        print(f"| {what} | {ours} | {ref_name} | {ref} | {ratio} | {target} |")


if __name__ == "__main__":
    main()
