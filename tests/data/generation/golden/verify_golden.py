#!/usr/bin/env python3
"""Independent cross-check of the stored golden stitches.

Re-implements, in plain Python and straight from the written rules, the generators whose
output does not depend on polygon clipping (row fill with its row underlays, satin, cross-stitch,
motifs along a path, the appliqué cover zigzag) and checks that the records they produce appear,
in order and unbroken, in the stored <name>.stitches.json of the golden designs (the spans of
a row fill each unbroken, in order, with no jump between them: the travel between them is sewn). Run it after
regenerating the golden files on purpose (QM_UPDATE_GOLDEN=1):

    python3 tests/data/generation/golden/verify_golden.py

It prints one line per check and exits non-zero when a check fails.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
M64 = (1 << 64) - 1


def q(v):
    """Millimetres to machine units, rounding halves away from zero."""
    x = v * 10
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


def dist(a, b):
    dx = a[0] - b[0]
    dy = a[1] - b[1]
    return math.sqrt(dx * dx + dy * dy)


def steps(length, spacing):
    n = math.ceil(length / spacing)
    assert n < 2000000
    return max(n, 1)


class Block:
    """Records in the form (kind, x, y); runs after the first start with a jump."""

    def __init__(self, started=False):
        self.recs = [('stitch', 0, 0)] if started else []
        self.drop_first = started

    def run(self, pts, stitch_length):
        """A needle point that rounds onto the one before it is left out (no zero-length
        stitches)."""
        if not pts:
            return
        start = ('stitch', q(pts[0][0]), q(pts[0][1]))
        if getattr(self, 'joined', False):
            self.joined = False
            self.recs = [start]
        else:
            if self.recs:
                self.recs.append(('jump', start[1], start[2]))
            self.recs.append(start)
        last = start
        for a, b in zip(pts, pts[1:]):
            n = steps(dist(a, b), stitch_length)
            for i in range(1, n + 1):
                rec = ('stitch', q(a[0] + (b[0] - a[0]) * i / n), q(a[1] + (b[1] - a[1]) * i / n))
                if rec != last:
                    self.recs.append(rec)
                    last = rec

    def cont(self, pts, stitch_length):
        """Stitches sewn on from where the needle stands: no jump, the start not sewn twice."""
        last = self.recs[-1]
        start = ('stitch', q(pts[0][0]), q(pts[0][1]))
        if start != last:
            self.recs.append(start)
            last = start
        for a, b in zip(pts, pts[1:]):
            n = steps(dist(a, b), stitch_length)
            for i in range(1, n + 1):
                rec = ('stitch', q(a[0] + (b[0] - a[0]) * i / n), q(a[1] + (b[1] - a[1]) * i / n))
                if rec != last:
                    self.recs.append(rec)
                    last = rec

    def position(self):
        """The last needle position of the records generated (not the stand-in start)."""
        recs = self.recs[1:] if self.drop_first else self.recs
        return (recs[-1][1], recs[-1][2]) if recs else None

    def jump(self, x, y):
        """A travel jump, when there is a needle position to travel from."""
        if self.recs and (self.recs[-1][1], self.recs[-1][2]) != (x, y):
            self.recs.append(('jump', x, y))

    def records(self):
        return self.recs[1:] if self.drop_first else self.recs

    def piece(self):
        """Starts a run sewn on from where the needle stands: the records since the last piece
        are closed off as one piece, and the next run starts without a jump."""
        if not hasattr(self, 'pieces'):
            self.pieces = []
            self.recs = self.recs[-1:]
        elif self.recs:
            self.pieces.append(self.recs)
            self.recs = self.recs[-1:]
        self.joined = True

    def all_pieces(self):
        return getattr(self, 'pieces', []) + ([self.recs[1:]] if len(self.recs) > 1 else [])


def arcs(pts):
    cum = [0.0]
    for a, b in zip(pts, pts[1:]):
        cum.append(cum[-1] + dist(a, b))
    return cum


def along(pts, cum, f):
    f = 0.0 if f != f else min(max(f, 0.0), 1.0)
    t = f * cum[-1]
    lo, hi = 0, len(pts) - 1
    if len(pts) >= 3:
        while lo + 1 < hi:
            mid = (lo + hi) // 2
            if t >= cum[mid]:
                lo = mid
            else:
                hi = mid
    seg = cum[hi] - cum[lo]
    lf = (t - cum[lo]) / seg if seg > 0 else 0.0
    a, b = pts[lo], pts[hi]
    return (a[0] + (b[0] - a[0]) * lf, a[1] + (b[1] - a[1]) * lf)


def points(polyline):
    return [(p['x'], p['y']) for p in polyline['points']]

class Jit:
    def __init__(s, seed): s.state = seed
    def next(s):
        s.state = (s.state + 0x9E3779B97F4A7C15) & M64
        z = s.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        z = z ^ (z >> 31)
        u = (z >> 11) / 2.0**53
        return 2 * u - 1
def scan(ring, y):
    xs = []
    n = len(ring)
    for k in range(n):
        x1, y1 = ring[k]; x2, y2 = ring[(k+1) % n]
        if (y1 <= y < y2) or (y2 <= y < y1):
            xs.append(x1 + (y - y1)*(x2 - x1)/(y2 - y1))
    xs.sort(); assert len(xs) % 2 == 0
    return [(xs[i], xs[i+1]) for i in range(0, len(xs), 2)]
def orient(p, q_, r):
    return (q_[0] - p[0]) * (r[1] - p[1]) - (q_[1] - p[1]) * (r[0] - p[0])


def crosses(a, b, c, d):
    def opp(u, v):
        return (u > 0 and v < 0) or (u < 0 and v > 0)
    return opp(orient(a, b, c), orient(a, b, d)) and opp(orient(c, d, a), orient(c, d, b))


def inside_rings(rings, p):
    inside = False
    for ring in rings:
        n = len(ring)
        for k in range(n):
            (x1, y1), (x2, y2) = ring[k], ring[(k + 1) % n]
            if (y1 <= p[1] < y2) or (y2 <= p[1] < y1):
                if x1 + (p[1] - y1) * (x2 - x1) / (y2 - y1) > p[0]:
                    inside = not inside
    return inside


def stays_inside(rings, a, b):
    if a == b:
        return True
    for ring in rings:
        n = len(ring)
        for k in range(n):
            if crosses(a, b, ring[k], ring[(k + 1) % n]):
                return False
    return inside_rings(rings, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2))


SHORT_JUMP = 1.0        # mm: jumps up to this long need no inside check
ROUTE_CANDIDATES = 16   # section ends tried for the shortest travel


def order_spans(rr, spans, frm=None):
    """Sections: runs of consecutive rows in which a span overlaps exactly one span of the
    next row and that one only it. The first section starts as row order does; each next one
    is, of the 16 nearest section ends, the one with the shortest travel inside the fill: a
    straight jump where it stays inside (or is at most 1 mm long), else a walk through the
    sections in between (along section chains and across the middle of the overlaps of
    neighbouring rows, fewest sections first), shortened to the straight jumps that stay
    inside. Past those, the nearest end in straight reach, else the unsewn section fewest
    sections away, else the nearest end. `frm` is where an earlier pass left the needle: when
    the straight jump to the first span leaves the fill, the needle walks there from the
    nearest span it reaches straight. Spans are (row, y, K, J, start, end); returns
    (index, reversed, travel points)."""
    n = len(spans)
    nxt = [None] * n
    has_prev = [False] * n
    touching = []
    rows = {}
    for k, sp in enumerate(spans):
        rows.setdefault(sp[0], []).append(k)
    for row, ks in rows.items():
        above = rows.get(row + 1, [])
        up = {k: [j for j in above if spans[k][4] < spans[j][5] and spans[j][4] < spans[k][5]] for k in ks}
        down = {j: [k for k in ks if spans[k][4] < spans[j][5] and spans[j][4] < spans[k][5]] for j in above}
        for k in ks:
            touching.extend((k, j) for j in up[k])
            if len(up[k]) == 1 and len(down[up[k][0]]) == 1:
                nxt[k] = up[k][0]
                has_prev[up[k][0]] = True
    sections = []
    section_of = [None] * n
    position = [0] * n
    for k in range(n):
        if not has_prev[k]:
            chain = [k]
            while nxt[chain[-1]] is not None:
                chain.append(nxt[chain[-1]])
            for p_, s_ in enumerate(chain):
                section_of[s_] = len(sections)
                position[s_] = p_
            sections.append(chain)
    neighbours = [[] for _ in sections]
    for a, b in sorted(touching):
        if section_of[a] != section_of[b]:
            neighbours[section_of[a]].append((section_of[b], a, b))
            neighbours[section_of[b]].append((section_of[a], b, a))
    sewn = [False] * len(sections)
    sewn[0] = True
    order = []
    last_span = [None]

    def entry(sec, code, scan=False):
        sp = spans[sec[-1] if code & 2 else sec[0]]
        lo, hi = (sp[4], sp[5]) if scan else (sp[2], sp[3])
        return (hi if code & 1 else lo, sp[1])

    def sew(sec, code, travel):
        rev = bool(code & 1)
        seq = list(reversed(sec)) if code & 2 else sec
        for t, k in enumerate(seq):
            order.append((k, rev, travel if t == 0 else []))
            rev = not rev
        last_span[0] = seq[-1]
        sp = spans[seq[-1]]
        rev = not rev
        return (sp[2] if rev else sp[3], sp[1]), (sp[4] if rev else sp[5], sp[1])

    def step(a, b, pts):
        x = (max(spans[a][4], spans[b][4]) + min(spans[a][5], spans[b][5])) / 2
        pts.append((x, spans[a][1]))
        pts.append((x, spans[b][1]))

    def walk(a, b, pts):
        sec = sections[section_of[a]]
        p_, q_ = position[a], position[b]
        while p_ != q_:
            p2 = p_ + 1 if p_ < q_ else p_ - 1
            step(sec[p_], sec[p2], pts)
            p_ = p2

    def route(frm_span, needle, wanted, code, lead):
        """Returns (code, travel points, length) or None; wanted None = any unsewn section."""
        start = section_of[frm_span]
        parent = {start: None}
        queue = [start]
        target = start if start == wanted else None
        head = 0
        while head < len(queue) and target is None:
            s_ = queue[head]
            head += 1
            for nb in neighbours[s_]:
                t = nb[0]
                if t in parent:
                    continue
                parent[t] = (s_, nb)
                if (not sewn[t]) if wanted is None else t == wanted:
                    target = t
                    break
                queue.append(t)
        if target is None:
            return None
        steps_ = []
        t = target
        while t != start:
            s_, nb = parent[t]
            steps_.append(nb)
            t = s_
        steps_.reverse()
        pts = [lead] if lead is not None else []
        span = frm_span
        for _, own, other in steps_:
            walk(span, own, pts)
            step(own, other, pts)
            span = other
        sec = sections[target]
        if wanted is None:
            from_last = len(sec) - 1 - position[span] < position[span]
            code = 2 if from_last else 0
        arrival = sec[-1] if code & 2 else sec[0]
        walk(span, arrival, pts)
        if wanted is None:
            x = pts[-1][0] if pts else needle[0]
            sp = spans[arrival]
            code |= 1 if abs(sp[3] - x) < abs(sp[2] - x) else 0
        length = 0
        prev = needle
        for p_ in pts:
            length += dist(prev, p_)
            prev = p_
        length += dist(prev, entry(sec, code))
        return (target, code, pts, length)

    def shorten(pts, needle_scan, sec, code):
        checked = [needle_scan] + pts + [entry(sec, code, True)]
        out = []
        i, last = 0, len(checked) - 1
        while i < last:
            j = i + 1
            while j < last and stays_inside(rr, checked[i], checked[j + 1]):
                j += 1
            if j < last and (not out or out[-1] != checked[j]):
                out.append(checked[j])
            i = j
        return out

    first_code = 1 if spans[sections[0][0]][0] % 2 == 1 else 0
    start_travel = []
    if frm is not None and not stays_inside(rr, frm, entry(sections[0], first_code, True)):
        near = []
        for k, sp in enumerate(spans):
            qp = (min(max(frm[0], sp[4]), sp[5]), sp[1])
            near.append((dist(frm, qp), k))
        near.sort()
        for _, k in near:
            sp = spans[k]
            qp = (min(max(frm[0], sp[4]), sp[5]), sp[1])
            if not stays_inside(rr, frm, qp):
                continue
            found = route(k, frm, 0, first_code, qp)
            if found:
                start_travel = shorten(found[2], frm, sections[0], first_code)
            break
    at, at_scan = sew(sections[0], first_code, start_travel)
    remaining = list(range(1, len(sections)))
    while remaining:
        cands = []
        for r, s_ in enumerate(remaining):
            for code in range(4):
                p_ = entry(sections[s_], code)
                cands.append(((p_[0] - at[0]) ** 2 + (p_[1] - at[1]) ** 2, r * 4 + code))
        cands.sort()

        def straight(c):
            d2, code = cands[c]
            return d2 <= SHORT_JUMP ** 2 or stays_inside(rr, at_scan, entry(sections[remaining[code // 4]], code % 4, True))

        chosen, chosen_len, best = None, math.inf, None
        for c in range(min(len(cands), ROUTE_CANDIDATES)):
            if cands[c][0] >= chosen_len * chosen_len:
                break
            code = cands[c][1]
            if straight(c):
                chosen, chosen_len, best = code, math.sqrt(cands[c][0]), None
                continue
            found = route(last_span[0], at, remaining[code // 4], code % 4, None)
            if found and found[3] < chosen_len:
                chosen, chosen_len, best = code, found[3], found
        c = ROUTE_CANDIDATES
        while chosen is None and c < len(cands):
            if straight(c):
                chosen = cands[c][1]
            c += 1
        if chosen is None:
            best = route(last_span[0], at, None, 0, None)
            if best:
                chosen = remaining.index(best[0]) * 4 + best[1]
            else:
                chosen = cands[0][1]
        travel = []
        if best:
            travel = shorten(best[2], at_scan, sections[best[0]], best[1])
        s_ = remaining[chosen // 4]
        at, at_scan = sew(sections[s_], chosen % 4, travel)
        sewn[s_] = True
        del remaining[chosen // 4]
    return order


def row_fill(rings, phases, seed, center, angle, spacing, sl, comp, pct, jamt, block):
    a = angle * math.pi / 180; c, sn = math.cos(a), math.sin(a)
    rr = [[(x*c + y*sn, -x*sn + y*c) for x, y in r] for r in rings]
    ys = [p[1] for p in rr[0]]; P, R = min(ys), max(ys)
    if not P < R: return
    S = R - P
    count = 1 if center else steps(S, spacing)
    jit = Jit(seed)
    all_spans = []
    for i in range(count):
        y = (P + R)/2 if center else P + S*(i + 0.5)/count
        if comp < 0 and (y - P < -comp or R - y < -comp): continue
        spans = scan(rr[0], y)
        for h in rr[1:]:
            for (ha, hb) in scan(h, y):
                nxt = []
                for (cc, d) in spans:
                    if hb <= cc or d <= ha: nxt.append((cc, d)); continue
                    if ha > cc: nxt.append((cc, ha))
                    if hb < d: nxt.append((hb, d))
                spans = nxt
        for (st, en) in spans:
            I = comp + pct*(en - st)/200
            K, J = st - I, en + I
            if not (J - K >= 0.3): continue
            all_spans.append((i, y, K, J, st, en))
    frm = None
    if block.position() is not None:
        x0, y0 = block.position()
        frm = (x0 / 10 * c + y0 / 10 * sn, -x0 / 10 * sn + y0 / 10 * c)
    for k, rev, travel in order_spans(rr, all_spans, frm):
        # The travel between spans is sewn along the edge or inside the fill; its stitches
        # are not modelled here, only that the spans follow in this order without a jump.
        block.piece()
        i, y, K, J = all_spans[k][:4]
        H = math.ceil((J - K)/sl)
        G = phases[i % len(phases)]
        F = sl*G + sl*(math.floor((K - sl*G)/sl) + 1)
        pts = [K]
        j = 0
        while True:
            gp = F + j*sl
            if not gp < J: break
            r = jit.next() if seed != 0 else 0.0
            x = min(max(gp + sl*jamt*r, K), J)
            # At least 0.3 mm from the last point and from the span's end.
            if x >= pts[-1] + 0.3 and x <= J - 0.3: pts.append(x)
            if j >= max(H, 1): break
            j += 1
        pts.append(J)
        if rev: pts.reverse()
        block.run([(x*c - y*sn, x*sn + y*c) for x in pts], sl)


def corners(pts, style):
    if style == 'miter' or len(pts) < 3: return pts
    out = [pts[0]]
    for i in range(1, len(pts)-1):
        A0, P, B0 = pts[i-1], pts[i], pts[i+1]
        s = 0.25 * min(dist(P, A0), dist(B0, P))
        if s > 0:
            A = (P[0] + (A0[0]-P[0])*s/dist(P, A0), P[1] + (A0[1]-P[1])*s/dist(P, A0))
            B = (P[0] + (B0[0]-P[0])*s/dist(B0, P), P[1] + (B0[1]-P[1])*s/dist(B0, P))
            out.append(A)
            if style == 'rounded':
                for k in range(1, 8):
                    w = k/8
                    out.append(((1-w)**2*A[0] + 2*w*(1-w)*P[0] + w*w*B[0], (1-w)**2*A[1] + 2*w*(1-w)*P[1] + w*w*B[1]))
            out.append(B)
        else: out.append(P)
    out.append(pts[-1])
    return out
def at_len(pts, cum, s):
    T = cum[-1]
    if s < 0:
        i = next(k for k in range(len(cum)) if cum[k] > 0)
        return (pts[0][0] + (pts[i][0]-pts[0][0])*s/cum[i], pts[0][1] + (pts[i][1]-pts[0][1])*s/cum[i])
    if s <= T: return along(pts, cum, s / T)
    i = max(k for k in range(len(cum)) if cum[k] < T)
    return (pts[-1][0] + (pts[-1][0]-pts[i][0])*(s-T)/(T-cum[i]), pts[-1][1] + (pts[-1][1]-pts[i][1])*(s-T)/(T-cum[i]))
def compensate(pts, S, E):
    cum = arcs(pts); T = cum[-1]
    s0, s1 = -S, T + E
    out = [at_len(pts, cum, s0)]
    for p, L in zip(pts, cum):
        if s0 < L < s1 and p != out[-1]: out.append(p)
    e = at_len(pts, cum, s1)
    if e != out[-1]: out.append(e)
    return out
def satin(obj, block):
    rails = obj['rails']; p = obj['parameters']
    Lp = [(a['x'], a['y']) for a in rails['left']['points']]
    Rp = [(a['x'], a['y']) for a in rails['right']['points']]
    corner = p.get('corner', 'miter')
    uL, uR = corners(Lp, corner), corners(Rp, corner)
    cuL, cuR = arcs(uL), arcs(uR)
    lenL, lenR = cuL[-1], cuR[-1]
    S = p.get('startCompensationMM', 0); E = p.get('endCompensationMM', 0)
    if S or E:
        cL = compensate(corners(Lp, corner), S, E); cR = compensate(corners(Rp, corner), S, E)
    else: cL, cR = uL, uR
    ccL, ccR = arcs(cL), arcs(cR)
    U = (lenL + lenR) / 2; C = (ccL[-1] + ccR[-1]) / 2
    u = p['underlay']; kinds = u['kinds']
    ov = {o['kind']: o for o in u.get('overrides', [])}
    def LR(t):
        return along(uL, cuL, t), along(uR, cuR, t)
    # A pass's return to where it starts: a jump, or where the jump would exceed 10 mm, a
    # run along the centre line (3 mm stitches, none under 0.3 mm) that the pass then sews
    # on from. Centre-line underlay keeps the underlay's inset short of the column's ends.
    state = {'at': 0.0}
    ci = ov['centerRun']['insetMM'] if 'centerRun' in ov else u['inset']
    share = min(ci / U, 0.25) if U > 0 else 0.0
    def clamp(t):
        return min(max(t, share), 1 - share)
    # A needle point landing under 0.2 mm (machine units) from the one before is left out;
    # the pass's last point takes the place of those before it that lie that near it.
    def near(a, b):
        return math.hypot(q(a[0]) - q(b[0]), q(a[1]) - q(b[1])) < 2.0
    def merged(pts):
        out = []
        for i, c in enumerate(pts):
            if not out or not near(out[-1], c):
                out.append(c)
            elif i == len(pts) - 1:
                while len(out) > 1 and near(out[-1], c):
                    out.pop()
                if not near(out[-1], c):
                    out.append(c)
        return out
    def emit(pts, s, end, start=0.0):
        pts = merged(pts)
        recs = block.recs
        if not recs or not pts:
            block.run(pts, s)
        else:
            here = (recs[-1][1] / 10.0, recs[-1][2] / 10.0)
            first = (q(pts[0][0]) / 10.0, q(pts[0][1]) / 10.0)
            back_mm = U * abs(state['at'] - start)
            if not dist(here, first) > 10.0:
                block.run(pts, s)
            else:
                n = steps(back_mm, 3.0)
                back = [here]
                for k in range(n + 1):
                    a, b = LR(clamp(state['at'] + (start - state['at']) * k / n))
                    c = ((a[0]+b[0])/2, (a[1]+b[1])/2)
                    if dist(c, back[-1]) >= 0.3:
                        back.append(c)
                while len(back) > 1 and dist(back[-1], pts[0]) < 0.3:
                    back.pop()
                back.append(pts[0])
                block.cont(back, 3.0)
                block.cont(pts, s)
        state['at'] = end
    if 'centerRun' in kinds:
        s = ov['centerRun']['stitchLengthMM'] if 'centerRun' in ov else 2.5
        n = steps(U, s); pts = []
        for k in range(n+1):
            if 0 < k < n and not (share < k/n < 1 - share): continue
            a, b = LR(clamp(k/n)); pts.append(((a[0]+b[0])/2, (a[1]+b[1])/2))
        emit(pts, s, 1.0)
    def inset_pts(a, b, i, side):
        w = dist(a, b)
        if w == 0: return a if side == 0 else b
        ux, uy = (b[0]-a[0])/w, (b[1]-a[1])/w; m = min(i, w/2)
        return (a[0]+ux*m, a[1]+uy*m) if side == 0 else (b[0]-ux*m, b[1]-uy*m)
    if 'edgeRun' in kinds:
        i = ov['edgeRun']['insetMM'] if 'edgeRun' in ov else u['inset']
        s = ov['edgeRun']['stitchLengthMM'] if 'edgeRun' in ov else 2.5
        n = steps(max(lenL, lenR), s)
        Ls, Rs = [], []
        for k in range(n+1):
            a, b = LR(k/n); Ls.append(inset_pts(a, b, i, 0)); Rs.append(inset_pts(a, b, i, 1))
        emit(Ls + Rs[::-1], s, 0.0)
    for kind in ('zigzag', 'tatami'):
        if kind not in kinds: continue
        g = ov[kind]['spacingMM'] if kind in ov else u['density']
        i = ov[kind]['insetMM'] if kind in ov else u['inset']
        s = ov[kind]['stitchLengthMM'] if kind in ov else (3.0 if kind == 'tatami' else p['maxColumnWidth'])
        # Sewn from the end the needle is nearer: back down the column after a centre run.
        n = steps(U, g/2); pts = []; rev = state['at'] > 0.5
        for k in range(n+1):
            a, b = LR((n - k)/n if rev else k/n); pts.append(inset_pts(a, b, i, k % 2))
        emit(pts, s, 0.0 if rev else 1.0, 1.0 if rev else 0.0)
    dens = p['density']; h = p.get('endDensity', dens)
    fr = [0.0]
    if C > 0:
        s = 0.0
        while True:
            s = s + (dens + (h - dens) * s / C) / 2
            fr.append(min(s, C) / C)
            if s >= C: break
    P = p.get('pullCompensationPercent', 0)
    pts = []
    for k, f in enumerate(fr):
        a, b = along(cL, ccL, f), along(cR, ccR, f)
        w = dist(a, b)
        if w > 0:
            e = max(-w/2, p['pullCompensation'] + P*w/200)
            ux, uy = (b[0]-a[0])/w, (b[1]-a[1])/w
            a = (a[0]-ux*e, a[1]-uy*e); b = (b[0]+ux*e, b[1]+uy*e)
        pts.append(a if k % 2 == 0 else b)
    fracs = p.get('splitFractions', [])
    seams = []
    for sp in p.get('splitPaths', []):
        sp = [(a['x'], a['y']) for a in sp['points']]
        for a, b in zip(sp, sp[1:]):
            if a != b: seams.append((a, b))
    out = [pts[0]]
    for i in range(1, len(pts)):
        a, b = pts[i-1], pts[i]
        qf = list(fracs) if i % 2 == 1 else [1 - f for f in reversed(fracs)]
        D = (b[0]-a[0], b[1]-a[1])
        for (sp, sq) in seams:
            Ev = (sq[0]-sp[0], sq[1]-sp[1])
            m = D[0]*Ev[1] - D[1]*Ev[0]
            if abs(m) > 1e-10:
                pa = (sp[0]-a[0], sp[1]-a[1])
                t = (pa[0]*Ev[1] - pa[1]*Ev[0]) / m
                v = (pa[0]*D[1] - pa[1]*D[0]) / m
                if 1e-9 < t < 0.999999999 and -1e-9 <= v <= 1.000000001: qf.append(t)
        qf.sort(); kept = []
        for x in qf:
            if not kept or x - kept[-1] > 1e-9: kept.append(x)
        for x in kept: out.append((a[0]+(b[0]-a[0])*x, a[1]+(b[1]-a[1])*x))
        out.append(b)
    emit(out, p["maxColumnWidth"], 1.0)
EPS = 1e-8
def on_edge(p, a, b):
    ex, ey = b[0]-a[0], b[1]-a[1]
    cr = ex*(p[1]-a[1]) - ey*(p[0]-a[0])
    return abs(cr) <= EPS and min(a[0],b[0])-EPS <= p[0] <= max(a[0],b[0])+EPS and min(a[1],b[1])-EPS <= p[1] <= max(a[1],b[1])+EPS
def inside(p, ring):
    n = len(ring); c = False
    for i in range(n):
        a, b = ring[i], ring[(i+1) % n]
        if (p[1] < a[1]) != (p[1] < b[1]) and p[0] < a[0] + (p[1]-a[1])*(b[0]-a[0])/(b[1]-a[1]): c = not c
    return c
def in_or_on(p, ring):
    n = len(ring)
    return any(on_edge(p, ring[i], ring[(i+1) % n]) for i in range(n)) or inside(p, ring)
def seg_hits(a, b, x0, y0, x1, y1):
    # clip by line parameter, x range then y range
    t0, t1 = 0.0, 1.0
    dx, dy = b[0]-a[0], b[1]-a[1]
    for (p0, d, lo, hi) in ((a[0], dx, x0, x1), (a[1], dy, y0, y1)):
        if abs(d) < EPS:
            if not (lo < p0 < hi): return False
        else:
            ta, tb = (lo - p0)/d, (hi - p0)/d
            if ta > tb: ta, tb = tb, ta
            t0, t1 = max(t0, ta), min(t1, tb)
            if t1 <= t0: return False
    return t1 - t0 > 0
def cell_ok(x0, y0, x1, y1, rings):
    if not rings: return False
    cs = [(x0,y0),(x1,y0),(x1,y1),(x0,y1)]
    if not all(in_or_on(c, rings[0]) for c in cs): return False
    for h in rings[1:]:
        if any(in_or_on(c, h) for c in cs): return False
    for r in rings:
        for i in range(len(r)):
            if seg_hits(r[i], r[(i+1) % len(r)], x0+EPS, y0+EPS, x1-EPS, y1-EPS): return False
    return True
def cross(obj, block):
    p = obj['parameters']; cell = p['crossStitchCellSizeMM']
    rings = [[(a['x'], a['y']) for a in obj['outline']['points']]] + [[(a['x'], a['y']) for a in h['points']] for h in obj['holes']]
    ang = math.fmod(p['angle'], 360) * math.pi / 180; c, s = math.cos(ang), math.sin(ang)
    rr = [[(x*c + y*s, -x*s + y*c) for x, y in r] for r in rings]
    xs = [a[0] for a in rr[0]]; ys = [a[1] for a in rr[0]]
    minX, maxX, minY, maxY = min(xs), max(xs), min(ys), max(ys)
    cols = math.floor((maxX-minX)/cell + 1e-9); rows = math.floor((maxY-minY)/cell + 1e-9)
    back = lambda pt: (pt[0]*c - pt[1]*s, pt[0]*s + pt[1]*c)
    for r in range(rows):
        for k in range(cols):
            col = k if r % 2 == 0 else cols-1-k
            x0 = minX + cell*col; x1 = x0 + cell; y0 = minY + cell*r; y1 = y0 + cell
            if cell_ok(x0, y0, x1, y1, rr):
                # Up the first diagonal, back to the centre, across the second; leftward rows
                # mirrored, so each cell ends where the next one starts.
                fx, tx = (x0, x1) if r % 2 == 0 else (x1, x0)
                block.piece()
                block.run([back((fx,y0)), back((tx,y1)), back(((x0+x1)/2, (y0+y1)/2)), back((fx,y1)),
                           back((tx,y0))], p['stitchLength'])
BUILTIN = {'diamond': [(0,0),(0.5,-0.5),(1,0),(0.5,0.5),(0,0)], 'chevron': [(0,-0.5),(1,0),(0,0.5)], 'triangle': [(0,0),(0.5,-0.75),(1,0),(0,0)]}
def motif_path(obj, block):
    p = obj['parameters']; size = p['motifSizeMM']; sp = p['spacingMM']
    pts = [(a['x'], a['y']) for a in obj['path']['points']]
    if obj['path']['closed'] and pts[-1] != pts[0]: pts.append(pts[0])
    mot = BUILTIN[obj['motifID']]
    cum = arcs(pts); T = cum[-1]
    N = math.floor((T - size)/(size + sp)) + 1
    for k in range(N):
        s = size/2 + k*(size+sp)
        A = along(pts, cum, s/T)
        lo, hi = 0, len(cum)-1
        while lo + 1 < hi:
            mid = (lo+hi)//2
            if cum[mid] <= s: lo = mid
            else: hi = mid
        d = dist(pts[hi], pts[lo]); t = ((pts[hi][0]-pts[lo][0])/d, (pts[hi][1]-pts[lo][1])/d); n = (-t[1], t[0])
        m = -1 if p['mirrorAlternate'] and k % 2 == 1 else 1
        placed = [(A[0] + t[0]*size*(x-0.5) + n[0]*size*y*m, A[1] + t[1]*size*(x-0.5) + n[1]*size*y*m) for x, y in mot]
        block.recs.append(('jump', q(placed[0][0]), q(placed[0][1])))
        for a, b in zip(placed, placed[1:]):
            nn = steps(dist(a, b), 2.5)
            for j in range(1, nn+1):
                block.recs.append(('stitch', q(a[0]+(b[0]-a[0])*j/nn), q(a[1]+(b[1]-a[1])*j/nn)))


def fill(obj, block):
    """Row underlays and the row cover of a fill (an edge-run underlay is clipped geometry and
    is left out: the records checked start after it)."""
    p = obj['parameters']
    rings = [points(obj['outline'])] + [points(h) for h in obj['holes']]
    u = p['underlay']
    angle = p['angle']
    if 'centerRun' in u['kinds']:
        row_fill(rings, [0, 0.5], 0, True, angle, u['density'], 3.0, -u['inset'], 0, 0, block)
    if 'zigzag' in u['kinds']:
        row_fill(rings, [0, 0.5], 0, False, angle, u['density'], 6.0, -u['inset'], 0, 0, block)
    if 'tatami' in u['kinds']:
        row_fill(rings, [0, 0.5], 0, False, angle + 90, u['density'], 3.0, -u['inset'], 0, 0, block)
    pattern = p['patternID']
    n = 2 if pattern == 'tatami-standard' else int(pattern.split('-')[1])
    row_fill(rings, [k / n for k in range(n)], p['jitterSeed'], False, angle, p['spacing'], p['stitchLength'],
             p['pullCompensation'], p.get('pullCompensationPercent', 0), p['jitterAmount'], block)


def applique_cover(obj, stored_block):
    """The cover zigzag around the outline, taking the ring's start and direction from the
    stored placement run (the ring order comes from polygon clipping)."""
    run = []
    for r in stored_block[1:]:
        if r[0] != 'stitch':
            break
        run.append((r[1] / 10, r[2] / 10))
    ring = [run[0]]
    for a, b, c in zip(run, run[1:], run[2:]):
        if abs((b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])) > 1e-6:
            ring.append(b)
    pts = ring + [ring[0]]
    cum = arcs(pts)
    total = cum[-1]
    params = obj['parameters']
    n = steps(total, params['coverSpacingMM'] / 2)
    n += n % 2
    e = min(0.05 / total, 0.001)
    zigzag = []
    for i in range(n + 1):
        t = i / n
        centre = along(pts, cum, t)
        ta = t - e + (1 if t - e < 0 else 0)
        tb = t + e - (1 if t + e > 1 else 0)
        a, b = along(pts, cum, ta), along(pts, cum, tb)
        d = (b[0] - a[0], b[1] - a[1])
        length = math.hypot(*d)
        side = params['coverWidthMM'] / 2 * (1 if i % 2 == 0 else -1)
        zigzag.append((centre[0] - side * d[1] / length, centre[1] + side * d[0] / length))
    block = Block(started=True)
    block.run(zigzag, params['maximumCoverStitchMM'])
    return block.records()


def stored_records(name, block_index):
    with open(os.path.join(HERE, name + '.stitches.json')) as f:
        sequence = json.load(f)
    return [(r['kind'], r['point']['x'], r['point']['y']) for r in sequence['blocks'][block_index]['stitches']
            if r['kind'] in ('stitch', 'jump')]


def design_object(name, index, kind):
    with open(os.path.join(HERE, name + '.design.json')) as f:
        return json.load(f)['objects'][index][kind]


def contains(stored, expected):
    """Whether `expected` appears unbroken in `stored` (a leading jump may have become the
    block's opening stitch)."""
    for candidate in (expected, expected[1:] if expected and expected[0][0] == 'jump' else None):
        if not candidate:
            continue
        n = len(candidate)
        for k in range(len(stored) - n + 1):
            if stored[k] == candidate[0] and stored[k:k + n] == candidate:
                return True
    return False


def main():
    failures = 0

    def check(label, stored, expected):
        nonlocal failures
        ok = contains(stored, expected)
        failures += 0 if ok else 1
        print(('ok    ' if ok else 'FAIL  ') + label + ' (%d records)' % len(expected))

    def check_pieces(label, stored, pieces):
        """Every piece appears unbroken, in order, with no jump from the first to the last."""
        nonlocal failures
        at, first, ok = 0, None, True
        for piece in pieces:
            n = len(piece)
            found = next((k for k in range(at, len(stored) - n + 1) if stored[k:k + n] == piece), None)
            if found is None:
                ok = False
                break
            first = found if first is None else first
            at = found + n
        ok = ok and first is not None and all(r[0] != 'jump' for r in stored[first:at])
        failures += 0 if ok else 1
        print(('ok    ' if ok else 'FAIL  ') + label + ' (%d spans)' % len(pieces))

    for name, index, block_index in (('tatami_hole', 0, 0), ('fill_underlays', 0, 0), ('joined_travel', 2, 0)):
        block = Block(started=True)
        fill(design_object(name, index, 'fill'), block)
        check_pieces('%s object %d: row fill' % (name, index), stored_records(name, block_index),
                     block.all_pieces())

    for name, index, block_index in (('satin_underlay_splits', 0, 0), ('satin_underlay_splits', 1, 1),
                                     ('curves_and_gradient', 1, 1), ('lock_ties', 0, 0), ('footprints', 1, 1)):
        block = Block()
        satin(design_object(name, index, 'satin'), block)
        check('%s object %d: satin' % (name, index), stored_records(name, block_index), block.records())

    block = Block(started=True)
    cross(design_object('cross_stitch_fill', 0, 'fill'), block)
    # A cell that starts where the one before ended shares that needle point with it.
    pieces = []
    for piece in block.all_pieces():
        if pieces and piece and piece[0] == pieces[-1][-1]:
            piece = piece[1:]
        pieces.append(piece)
    check_pieces('cross_stitch_fill: cross-stitch', stored_records('cross_stitch_fill', 0), pieces)

    block = Block()
    motif_path(design_object('motifs', 0, 'motif'), block)
    check('motifs: motifs along a path', stored_records('motifs', 0), block.records())

    stored = stored_records('applique', 0)
    check('applique: cover zigzag', stored, applique_cover(design_object('applique', 0, 'applique'), stored))

    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
