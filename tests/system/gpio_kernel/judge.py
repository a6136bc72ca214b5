#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Judges a GPIO kernel proof run from the adapter's record of its lines (host clock)
and the facts and output the guest left in the results folder.

    judge.py --results DIR --qemu-status N [--panel-skipped WHY]

Prints one line per check (ok / FAIL / skip) and the figures; exits 1 if any failed.
"""
import argparse
import re
import statistics
import sys
from pathlib import Path

RING = {1: 2, 2: 4, 4: 1}  # forward: line 0, 1, 2, 0, ...
SENSE_NAMES = {1: "line 0", 2: "line 1", 4: "line 2"}


class Record:
    """The adapter's record: line changes, plugging, and the guest's marks, in ms."""

    def __init__(self, path):
        self.lines = []  # (t, byte)
        self.plugging = []  # (t, "UNPLUG" | "PLUG")
        self.marks = {}
        for text in path.read_text(errors="replace").splitlines() if path.exists() else []:
            words = text.split()
            if not words:
                continue
            fields = dict(w.split("=", 1) for w in words[1:] if "=" in w)
            if "t" not in fields:
                continue
            t = float(fields["t"])
            if words[0] == "LINES":
                self.lines.append((t, int(fields["byte"])))
            elif words[0] in ("UNPLUG", "PLUG"):
                self.plugging.append((t, words[0]))
            elif words[0] == "MARK":
                self.marks[fields["name"]] = t

    def mark(self, name):
        return self.marks.get(name)

    def standing(self, at):
        """The lines as they stood at AT (ms), all eight: bit i set when line i is high."""
        before = [b for t, b in self.lines if t < at]
        return before[-1] if before else 0

    def next_mark(self, after):
        """The first mark after AFTER (ms): where the next case begins."""
        return min((t for t in self.marks.values() if t > after), default=float("inf"))

    def between(self, start, end, lines=(0, 1, 2)):
        """The byte standing at START and the changes from START to END (ms), as the
        program's bytes: bit i set when line LINES[i] is high; any other line high shows
        as bit 3 and up."""
        def byte(raw):
            ours = sum(1 << i for i, line in enumerate(lines) if raw >> line & 1)
            others = raw & ~sum(1 << line for line in lines)
            return ours | (8 if others else 0)

        before = [byte(b) for t, b in self.lines if t < start]
        return before[-1] if before else 0, [(t, byte(b)) for t, b in self.lines if start <= t <= end]


def lit(byte):
    return bin(byte).count("1")


def percentile(values, share):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Stepping:
    """What one stretch of the record shows: the lines lit in turn, when, and anything
    that broke the ring."""

    def __init__(self, standing, changes):
        self.standing = standing
        self.changes = changes
        self.both = [(t, b) for t, b in changes if lit(b & 7) > 1]
        self.strays = [(t, b) for t, b in changes if b & ~7]
        self.rises = [(t, b) for t, b in changes if b in RING]
        self.sequence = [b for _, b in self.rises]
        self.out_of_ring = [
            (a, b) for a, b in zip(self.sequence, self.sequence[1:]) if RING[a] != b
        ]
        self.periods = [b[0] - a[0] for a, b in zip(self.rises, self.rises[1:])]
        # Break before make: how long all stood low between clearing one line and
        # setting the next.
        self.gaps = [
            t - changes[i - 1][0]
            for i, (t, b) in enumerate(changes)
            if i > 0 and b in RING and changes[i - 1][1] == 0
        ]


class Judge:
    def __init__(self, results):
        self.results = results
        self.failures = 0
        self.facts = {}
        facts = results / "facts"
        for text in facts.read_text(errors="replace").splitlines() if facts.exists() else []:
            if "=" in text:
                key, value = text.split("=", 1)
                self.facts[key] = value

    def check(self, good, what, otherwise=""):
        if good:
            print(f"ok:   {what}", file=sys.stderr)
        else:
            self.failures += 1
            print(f"FAIL: {what}{': ' + otherwise if otherwise else ''}", file=sys.stderr)

    def fact(self, key):
        return self.facts.get(key, "")

    def text(self, name):
        path = self.results / name
        return path.read_text(errors="replace") if path.exists() else ""

    def status_lines(self, name):
        return [t for t in self.text(f"{name}.err").splitlines() if t.startswith("varelto: ")]

    def exit_status(self, name):
        return self.fact(f"exit.{name}")


def stepper_steps(judge, name):
    return [
        (float(m.group(1)), int(m.group(2)), float(m.group(3)), float(m.group(4)))
        for m in re.finditer(
            r"^STEP t=([\d.]+) byte=(\d+) clear_ms=([\d.]+) set_ms=([\d.]+)", judge.text(f"{name}.out"), re.M
        )
    ]


def judge_ring(judge, record, name, period, start_byte=1, least=3, end="low", replugged=False, lines=(0, 1, 2)):
    """One program's stepping, from its start mark to the next case (what it left at its
    end included): returns the Stepping of the whole stretch.  END is "low" for a
    program that sets all low as it ends by itself, "asked" for one that does so once
    asked to end, None for one that is killed."""
    start, stop = record.mark(f"{name}.start"), record.mark(f"{name}.end")
    if start is None or stop is None:
        judge.check(False, f"{name}: the guest marked its start and end", f"start {start}, end {stop}")
        return None
    standing, changes = record.between(start, record.next_mark(stop), lines)
    whole = Stepping(standing, changes)
    judge.check(
        not whole.both and not whole.strays,
        f"{name}: lines {lines} only, never two of them high at once ({len(changes)} changes recorded)",
        f"two high at {[(round(t - start), b) for t, b in whole.both][:6]} ms, "
        f"other lines high at {[(round(t - start), b) for t, b in whole.strays][:6]} ms",
    )
    pieces = [whole]
    if replugged:
        out = [t for t, what in record.plugging if what == "UNPLUG" and start <= t <= stop]
        back = [t for t, what in record.plugging if what == "PLUG" and start <= t <= stop]
        if not out or not back:
            judge.check(False, f"{name}: the adapter was pulled out and plugged back", f"{record.plugging}")
            return whole
        pieces = [Stepping(*record.between(start, out[0], lines)), Stepping(*record.between(back[0], stop, lines))]
        whole.gaps = pieces[0].gaps + pieces[1].gaps  # not across the time it was out
        resumed = pieces[1].rises[0][0] - back[0] if pieces[1].rises else None
        judge.check(
            len(pieces[1].rises) >= least,
            f"{name}: stepping resumed {resumed:.0f} ms after the adapter came back" if resumed is not None
            else f"{name}: stepping resumed after the adapter came back",
            f"{len(pieces[1].rises)} steps after it came back, at least {least} wanted",
        )
    first = pieces[0]
    judge.check(
        first.standing == 0 and first.sequence[:1] == [start_byte] and first.changes[0][1] == start_byte,
        f"{name}: start-up lit {SENSE_NAMES.get(start_byte)} (byte {start_byte}) alone",
        f"standing {first.standing}, first changes {first.changes[:3]}",
    )
    for piece in pieces:
        judge.check(
            len(piece.rises) >= least and not piece.out_of_ring,
            f"{name}: bytes in the ring's order, forward: {piece.sequence[:12]}"
            f"{' ...' if len(piece.sequence) > 12 else ''} ({len(piece.rises)} steps)",
            f"{len(piece.rises)} steps (at least {least}), out of ring {piece.out_of_ring[:6]}",
        )
    periods = [p for piece in pieces for p in piece.periods]
    median = statistics.median(periods) if periods else 0
    # Loose: the emulated CPU runs late, never early by much, and the longest step allows
    # for moments the host does not run it at all; a program that stopped stepping stands
    # still far longer.
    longest = 4 * period + 1500
    judge.check(
        0.75 * period <= median <= 2 * period and max(periods, default=0) <= longest,
        f"{name}: step period {median:.0f} ms median ({min(periods, default=0):.0f}-"
        f"{max(periods, default=0):.0f}), {period} ms wanted",
        f"median wanted {0.75 * period:.0f}-{2 * period:.0f}, longest at most {longest}",
    )
    if end:
        last = changes[-1][1] if changes else standing
        # Asked to end, it was stepping then: a line lit within two steps before.
        stepping = [b for t, b in changes if stop - 2 * period <= t <= stop and b in RING]
        judge.check(
            last == 0 and (end != "asked" or bool(stepping)),
            f"{name}: all three lines low at the end"
            + (", stepping until it was asked to end" if end == "asked" else ""),
            f"the lines end on {last}; lit in the two steps before the end was asked: {stepping}",
        )
    return whole


def judge_machinery(judge, record):
    judge.check(
        judge.fact("chips-before") == "",
        "no GPIO chip in the guest before the adapter's drivers are loaded",
        f"chips before: {judge.fact('chips-before')}",
    )
    node = judge.fact("node").split()
    judge.check(
        node[-2:] == ["plugdev", "660"],
        f"the adapter's chip appeared as {node[0] if node else '?'}, group plugdev, mode 0660 (as a udev rule makes it)",
        f"node: {judge.fact('node')}",
    )
    judge.check(
        record.mark("chip") is not None and record.mark("modules") is not None,
        f"hid-cp2112 bound the adapter: chip {record.mark('chip') - record.mark('modules'):.0f} ms after loading the drivers"
        if record.mark("chip") and record.mark("modules") else "hid-cp2112 bound the adapter",
        f"driver said: {judge.fact('driver')}",
    )

    stand_in = judge_ring(judge, record, "stand-in", 100, least=9)
    made = [b for _, b, _, _ in stepper_steps(judge, "stand-in")]
    judge.check(
        judge.exit_status("stand-in") == "0" and stand_in is not None and made == stand_in.sequence,
        f"a user in group plugdev stepped the lines; the adapter recorded each of its {len(made)} steps",
        f"exit {judge.exit_status('stand-in')}, stepper {made}, adapter {stand_in.sequence if stand_in else None}",
    )

    # The record is able to see the fault it judges.
    start, stop = record.mark("together.start"), record.mark("together.end")
    together = Stepping(*record.between(start or 0, stop or 0))
    judge.check(
        judge.exit_status("together") == "0" and len(together.both) > 0,
        f"one request for all three lines: the driver wrote them one by one, and the record "
        f"caught two lines high {len(together.both)} times ({sorted({b for _, b in together.both})})",
        f"exit {judge.exit_status('together')}, {len(together.rises)} single-line states, none doubled",
    )

    judge.check(
        judge.exit_status("no-group") not in ("", "0") and "Permission denied" in judge.text("no-group.err"),
        "a user outside group plugdev is refused by the node",
        f"exit {judge.exit_status('no-group')}, {judge.text('no-group.err').strip()}",
    )
    judge.check(
        judge.exit_status("busy-again") not in ("", "0") and "busy" in judge.text("busy-again.err"),
        "lines already requested: a second stepper is refused by the kernel",
        f"exit {judge.exit_status('busy-again')}, {judge.text('busy-again.err').strip()}",
    )
    # Lines other than 0, 1, 2, in another order: the bytes reach the lines named.
    busy = judge_ring(judge, record, "busy", 100, least=6, end="asked", lines=(7, 3, 5))
    judge_ring(judge, record, "replug", 100, least=3, end="asked", replugged=True)
    judge.check(
        judge.exit_status("replug") == "0" and "lines back" in judge.text("replug.err"),
        f"the stepper waited for the adapter and took its lines again "
        f"(the chip was {judge.fact('node').split()[0] if judge.fact('node') else '?'}, "
        f"then {judge.fact('node-after-replug') or '?'})",
        f"exit {judge.exit_status('replug')}, {judge.text('replug.err').strip()}",
    )

    # Figures, not checks: through the emulated CPU and USB they say little of a real
    # machine, but show when something got much slower.
    steps = stepper_steps(judge, "stand-in") + stepper_steps(judge, "busy")
    sets = [s for _, _, _, s in steps]
    clears = [c for _, _, c, _ in steps if c > 0]
    gaps = [g for stepping in (stand_in, busy) if stepping for g in stepping.gaps]
    print(
        f"      figures: a write's ioctl (the adapter's record is made before it returns) "
        f"p50 {percentile(sets, 0.5):.2f} ms, p99 {percentile(sets, 0.99):.2f} ms over {len(sets)}; "
        f"clearing ioctl p50 {percentile(clears, 0.5):.2f} ms; all lines low between the two writes "
        f"of a step (host clock) p50 {percentile(gaps, 0.5):.2f} ms, p99 {percentile(gaps, 0.99):.2f} ms",
        file=sys.stderr,
    )


def judge_panel(judge, record):
    for row, line in enumerate(judge.text("refused.table").splitlines(), 1):
        wanted, arguments = line.split(" ", 1)
        name = f"refused-{row}"
        start, stop = record.mark(f"{name}.start"), record.mark(f"{name}.end")
        touched = record.between(start or 0, stop or 0)[1]
        errors = judge.text(f"{name}.err").splitlines()
        judge.check(
            judge.exit_status(name) == wanted and len(errors) == 1 and errors[0].startswith("varelto: ")
            and not errors[0].startswith("varelto: varelto") and start is not None and not touched,
            f'varelto {arguments}: refused at once with status {wanted}, no line touched: '
            f'"{errors[0] if errors else ""}"',
            f"exit {judge.exit_status(name)}, standard error {errors}, line changes {touched}",
        )
    panel = judge_ring(judge, record, "panel", 300, least=4, end="asked", replugged=True)
    status = judge.status_lines("panel")
    judge.check(
        bool(status) and re.search(r"driving", status[0], re.I) and "cp2112_gpio" in status[0]
        and re.search(r"\b0, 1, 2\b", status[0]),
        f'panel: status "{status[0] if status else ""}"',
        "wanted Driving … [cp2112_gpio] lines 0, 1, 2",
    )
    judge.check(
        judge.exit_status("panel") == "0" and not judge.fact("left-running"),
        "panel: ended with status 0 on SIGTERM",
        f"exit {judge.exit_status('panel')}, left running: {judge.fact('left-running')}",
    )
    if panel is not None:
        print(
            f"      figures: the panel's steps, all lines low between its two writes (host clock) "
            f"p50 {percentile(panel.gaps, 0.5):.2f} ms, p99 {percentile(panel.gaps, 0.99):.2f} ms "
            f"over {len(panel.gaps)}",
            file=sys.stderr,
        )
        start, stop = record.mark("panel-again.start"), record.mark("panel-again.end")
        meanwhile = Stepping(*record.between(start or 0, stop or 0))
        again = judge.status_lines("panel-again")
        judge.check(
            judge.exit_status("panel-again") not in ("", "124", "137") and bool(again)
            and re.search(r"already|busy|in use|running", again[0], re.I) and not meanwhile.both,
            f'a second panel for the same lines by the chip\'s device ended by itself, exit '
            f'{judge.exit_status("panel-again")}: "{again[0] if again else ""}"; the first stepped on '
            f"({len(meanwhile.rises)} steps meanwhile)",
            f"exit {judge.exit_status('panel-again')}, standard error: {judge.text('panel-again.err').strip()}",
        )
    listing = judge.text("list-ports.out")
    judge.check(
        judge.exit_status("list-ports") == "0" and "cp2112_gpio" in listing and "varelto" in listing,
        "varelto --list-ports names the adapter's chip and the panel holding its lines",
        f"exit {judge.exit_status('list-ports')}, output: {listing.strip()[:300]}",
    )

    judge_ring(judge, record, "mapped", 300, least=4, end="asked", lines=(7, 3, 5))

    held = judge.status_lines("held")
    judge_ring(judge, record, "holder", 100, least=3, end="asked")
    start, stop = record.mark("held.start"), record.mark("held.end")
    meanwhile = Stepping(*record.between(start or 0, stop or 0))
    judge.check(
        any("gpio_kernel_stepper" in line for line in held) and judge.exit_status("held") == "0"
        and not meanwhile.both and not meanwhile.out_of_ring,
        f'lines held by another program: the panel says "{held[0] if held else ""}" and drives nothing',
        f"exit {judge.exit_status('held')}, status lines {held}, two high {meanwhile.both[:3]}, "
        f"out of ring {meanwhile.out_of_ring[:3]}",
    )


def judge_between_cases(judge, record):
    """Each case is over when the guest marks low.NAME and puts every line low: what the
    case left on the lines is judged there, by its name, and the next case starts from
    all low."""
    for t, name in sorted((t, name[len("low."):]) for name, t in record.marks.items() if name.startswith("low.")):
        left = record.standing(t)
        judge.check(
            left == 0,
            f"{name}: every line low when the case was over",
            f"lines {[i for i in range(8) if left >> i & 1]} left high (byte {left})",
        )
        judge.check(
            judge.fact(f"low.{name}") == "0",
            f"after {name}: all lines put low for the next case",
            f"the record shows byte {judge.fact(f'low.{name}') or '?'}; {judge.text(f'low.{name}.err').strip()}",
        )


def judge_bench(judge, record):
    """Figures only, from the stand-in's steps through the adapter."""
    steps = stepper_steps(judge, "bench")
    start, stop = record.mark("bench.start"), record.mark("bench.end")
    seen = Stepping(*record.between(start or 0, stop or 0))
    sets = [s for _, _, _, s in steps]
    clears = [c for _, _, c, _ in steps if c > 0]

    def spread(values):
        return f"p50 {percentile(values, 0.5):.2f} ms, p99 {percentile(values, 0.99):.2f} ms"

    print(
        f"gpio-kernel bench: {len(steps)} steps made, {len(seen.rises)} recorded by the adapter "
        f"({len(steps) - len(seen.rises)} lost), {len(seen.both)} instants with two lines high\n"
        f"  a write's ioctl in the guest (bounds write to line): {spread(sets)}\n"
        f"  the clearing write's ioctl:                          {spread(clears)}\n"
        f"  all lines low between a step's two writes (host):    {spread(seen.gaps)}\n"
        f"  step to step at the adapter (host):                  {spread(seen.periods)}",
        file=sys.stderr,
    )
    judge.check(bool(steps) and bool(seen.rises), "the bench's steps reached the adapter")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", type=Path, required=True)
    parser.add_argument("--qemu-status", default="0")
    parser.add_argument("--panel-skipped", default="")
    parser.add_argument("--bench", action="store_true")
    args = parser.parse_args()

    judge = Judge(args.results)
    record = Record(args.results / "adapter.record")
    judge.check(
        (args.results / "guest.done").exists(),
        "the guest ran all its cases",
        f"it did not finish (qemu exit status {args.qemu_status})",
    )
    if judge.facts and args.bench:
        judge_bench(judge, record)
    elif judge.facts:
        judge_between_cases(judge, record)
        judge_machinery(judge, record)
        if args.panel_skipped:
            print(
                f"skip: the panel's cases (refused starts, ring, period, start-up line, --on-exit "
                f"release, a second panel, --list-ports, unplug and plug back, lines 7,3,5, lines "
                f"held): {args.panel_skipped}",
                file=sys.stderr,
            )
        else:
            judge_panel(judge, record)
    sys.exit(1 if judge.failures else 0)


if __name__ == "__main__":
    main()
