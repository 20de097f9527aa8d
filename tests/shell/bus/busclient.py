"""What the bus scenario scripts share: the program's class factory, typed
interfaces of the objects it makes, and waits for a condition."""

import time

import dbus

NAME = "org.tarvelin.Tarvelin"
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(NAME, "/ClassObjects"), "org.tarvelin.ClassFactory")


def typed(path, interface):
    return dbus.Interface(bus.get_object(NAME, path), "org.tarvelin." + interface)


def wait_until(condition, seconds=60):
    """Whether the condition holds within the time, looked at every 20 ms."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def csv_lines(path):
    """The complete lines the run's log holds so far."""
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\r\n")
    except FileNotFoundError:
        return 0
