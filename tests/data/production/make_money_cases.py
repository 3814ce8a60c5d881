#!/usr/bin/python3
"""Oracle for production-order pricing: Python's decimal, halves away from zero, inputs
taken at their shortest decimal text (repr). Products are exact and each amount divides
once, last, at 100 digits, so the rounding to cents sees the exact value (a left-to-right
evaluation at 38 digits turns an exact half cent such as 852965.245 into 852965.2449...). Writes money_cases.txt:
quantity materials machineRate laborRate setup handling margin seconds
  -> materials machine labor cost perItem total (cents)."""

import random
from decimal import Decimal, getcontext, ROUND_HALF_UP

getcontext().prec = 100
CENT = Decimal("0.01")


def d(x):
    return Decimal(repr(float(x)))


def round2(x):
    return x.quantize(CENT, rounding=ROUND_HALF_UP)


def price(q, materials, machine_rate, labor_rate, setup, handling, margin, seconds):
    Q = Decimal(q)
    m = round2(d(materials) * Q)
    mc = round2(d(seconds) * d(machine_rate) * Q / Decimal(3600))
    lb = round2((d(setup) + d(handling) * Q) * d(labor_rate) / Decimal(60))
    cost = m + mc + lb
    per = round2(cost * Decimal(100) / ((Decimal(100) - d(margin)) * Q))
    total = per * Q
    return [int(x * 100) for x in (m, mc, lb, cost, per, total)]


def main():
    rng = random.Random(20261217)
    cases = [(10, 2.5, 30, 20, 15, 1.5, 20, 600.0), (1, 0.005, 0, 0, 0, 0, 0, 0.0), (3, 0.015, 0, 0, 0, 0, 0, 0.0),
             (1, 0, 36, 0, 0, 0, 0, 0.5), (7, 1.25, 12.5, 18.75, 0.1, 0.2, 33.3, 1234.5678)]
    for _ in range(300):
        cases.append((rng.randint(1, 10000), round(rng.uniform(0, 50), rng.choice([0, 1, 2, 3])),
                      round(rng.uniform(0, 120), rng.choice([0, 1, 2])), round(rng.uniform(0, 80), rng.choice([0, 2])),
                      round(rng.uniform(0, 90), 1), round(rng.uniform(0, 10), 2), round(rng.uniform(0, 95), 1),
                      round(rng.uniform(0, 20000), rng.choice([0, 1, 3, 6]))))
    with open("money_cases.txt", "w") as out:
        for c in cases:
            values = price(*c)
            out.write(" ".join(repr(float(x)) if not isinstance(x, int) else str(x) for x in c))
            out.write(" -> " + " ".join(str(v) for v in values) + "\n")


if __name__ == "__main__":
    main()
