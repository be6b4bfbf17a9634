#!/usr/bin/env python3
"""Writes tests/data/player_walk.txt: a seeded random walk of the player's control step and the
state after each step, worked out here in Python, not with the program's code.

Every single-precision operation is done in double and rounded to binary32, which gives
the correctly rounded single-precision result for +, -, * and /. cosf and sinf are the C
library's own (they are not correctly rounded: glibc's are off by one unit in the last
place for about 2 % of these angles), so that what is checked is the arithmetic around
them. Each line:
  keys mouse_b dx0 dy0 ... dx4 dy4 : x y angle ms_X ms_Y mode
keys: bit 0 up, 1 down, 2 left, 3 right; the mickey pairs are read in turn by the step,
(0, 0) once used up; the state is in hex floats. Run: tests/data/player_walk.py > tests/data/player_walk.txt
"""
import ctypes
import math
import random
import struct

libm = ctypes.CDLL("libm.so.6")
for name in ("cosf", "sinf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]

PI = 3.141592653589793


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class State:
    x = y = ms_x = ms_y = f32(50.0)
    angle = f32(0.0)
    speed, side_speed = f32(1.2), f32(1.0)
    mode = 0


def aimed_move(p, mickeys, s, theta, sigma):
    r = f32(theta * PI / 180)
    c, sn = libm.cosf(r), libm.sinf(r)
    p.x = f32(p.x + f32(f32(sigma * c) * s))
    p.y = f32(p.y + f32(f32(sigma * sn) * s))
    dx, dy = mickeys.pop(0) if mickeys else (0, 0)
    p.ms_x = f32(p.ms_x + f32(f32(sigma * f32(c + sigma * dx)) * s))
    p.ms_y = f32(p.ms_y + f32(f32(sigma * f32(sn + sigma * dy)) * s))


def step(p, keys, mouse_b, mickeys):
    dx, dy = mickeys.pop(0) if mickeys else (0, 0)
    p.ms_x = f32(p.ms_x + dx)
    p.ms_y = f32(p.ms_y + dy)
    a = abs(f32(p.ms_x - p.x))
    b = abs(f32(p.y - p.ms_y))
    c = f32(math.sqrt(f32(f32(a * a) + f32(b * b))))
    right, left = p.ms_x > p.x, p.x > p.ms_x
    below, above = p.ms_y > p.y, p.y > p.ms_y
    if (right or left) and (below or above):
        d = math.acos(f32(a / c)) * 180 / PI
        if right and below:
            p.angle = f32(d)
        elif left and below:
            p.angle = f32((90 - d) + 90)
        elif left and above:
            p.angle = f32(d + 180)
        else:
            p.angle = f32((90 - d) + 270)
    if mouse_b & 2:
        p.mode = 1
    if p.mode == 0:
        p.y = f32(p.y - 1) if keys & 1 else p.y
        p.y = f32(p.y + 1) if keys & 2 else p.y
        p.x = f32(p.x - 1) if keys & 4 else p.x
        p.x = f32(p.x + 1) if keys & 8 else p.x
    else:
        if keys & 1:
            aimed_move(p, mickeys, p.speed, p.angle, +1)
        if keys & 2:
            aimed_move(p, mickeys, p.speed, p.angle, -1)
        if keys & 4:
            aimed_move(p, mickeys, p.side_speed, f32(p.angle + f32(90.0)), -1)
        if keys & 8:
            aimed_move(p, mickeys, p.side_speed, f32(p.angle + f32(90.0)), +1)


def main():
    rng = random.Random(20261214)
    p = State()
    for n in range(3000):
        keys = rng.randrange(16)
        mouse_b = 2 if n == 300 else rng.choice((0, 0, 0, 1))
        mickeys = [(rng.randint(-12, 12), rng.randint(-12, 12)) for _ in range(5)]
        line = "%d %d %s" % (keys, mouse_b, " ".join("%d %d" % m for m in mickeys))
        step(p, keys, mouse_b, list(mickeys))
        print(line, ":", " ".join(v.hex() for v in (p.x, p.y, p.angle, p.ms_x, p.ms_y)),
              p.mode)


main()
