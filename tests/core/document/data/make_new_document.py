#!/usr/bin/env python3
"""Writes expected/new-document.tvl: a new document saved at once, laid out by hand.

The words before every vector, quaternion and matrix record are the classes'
live-instance counts at the time of storing; here they carry distinct values
(tmatrix 3, quaternion 7 and 8, vector 21 to 29) so that a reader can tell
which word it took last. A test compares everything else byte for byte.
"""
import os
import struct

out = bytearray()
i32 = lambda v: out.extend(struct.pack('<i', v))
f32 = lambda v: out.extend(struct.pack('<f', v))
f64 = lambda v: out.extend(struct.pack('<d', v))
u8 = lambda v: out.extend(struct.pack('<B', v))
u16 = lambda v: out.extend(struct.pack('<H', v))
empty_string = lambda: out.extend(b'\xff\xfe\xff\x00')

vector_counts = iter(range(21, 30))


def vector(x, y, z):
    i32(next(vector_counts))
    f32(x); f32(y); f32(z)


def quaternion(count, s, x, y, z):
    i32(count)
    f32(s)
    vector(x, y, z)


f32(1.0)                                   # document mark

# Settings block of a new document: SetGeometry(1) in crystal mode 1.
for v in (1, 1, 1, 1, 4, 1, 1, 0):         # view .. ShowOnlyLightPropagation
    i32(v)
for v in (0, 1, 0):                        # CSV log, real-time graphs, video
    i32(v)
empty_string()                             # experiment notes
out.extend(bytes(8))                       # last mouse point

# Trackball at its defaults (280 bytes).
start = len(out)
u8(0)                                      # show guides
i32(3)                                     # tmatrix count
for k in range(16):
    f32(1.0 if k % 5 == 0 else 0.0)
i32(5)                                     # key step
vector(0.0, 0.5, 1.0)                      # rim colour
u8(0); u8(0)                               # arcball rule, rim visible
i32(0)                                     # rim display list
quaternion(7, 1.0, 0.0, 0.0, 0.0)          # rotation
quaternion(8, 1.0, 0.0, 0.0, 0.0)          # drag start
for v in (0.6, 0.0, 0.0, 0.0, 0.0):        # radius, view size, previous point
    f32(v)
out.extend(bytes(8))                       # reserved
u8(0)                                      # dragging
i32(0); i32(0)                             # constraint mode, axis index
for _ in range(2):                         # fixed axes, object axes
    vector(1.0, 0.0, 0.0); vector(0.0, 1.0, 0.0); vector(0.0, 0.0, 1.0)
i32(0)                                     # user axes
assert len(out) - start == 280

# Light source (56 bytes).
for v in (10.0, -1.0, -1.0, -1.0, 35.0, 45.0, 700.0):
    f64(v)

# Magnetic-fluid record with its sphere (252 bytes).
start = len(out)
for v in (10.0, 0.0, 0.0, -1.57, 0.0, 0.0):  # display part
    f64(v)
for v in (0.01, 0.01, 0.01):               # steps
    f64(v)
i32(50)                                    # interval
out.extend(b'\x01\x01\x01\x01')            # graph switches
i32(1)                                     # geometry type
for v in (10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 3.9, 1.0, 10.0, 1.0):  # sphere
    f64(v)
for v in (50.0, 300.0, 2.1, 1.0, 30.0, 4.0, 5.85, 100.0, 0.0, 4.0, 0.0):
    f64(v)
assert len(out) - start == 252

u16(0); u16(0); u16(0)                     # add-in settings, snapshot groups, scripts
i32(0); i32(0); empty_string(); i32(-1)    # new-file options

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'expected', 'new-document.tvl'), 'wb') as f:
    f.write(out)
print(len(out), 'bytes')
