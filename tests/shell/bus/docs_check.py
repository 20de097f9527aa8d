"""A new client that holds docs/automation.md to its word, against a program
the bus starts for it (-Embedding): the value types of window handles, null
objects and their refusal, Invoke's flags and results, the bounds of what
may wait and their errors, a member's failure text, the things a client's
server does not do, and, last, that a message box a member raises holds
every client.

    docs_check.py

Exits with 0 and prints "docs ok" when every claim held."""

import sys
import threading
import time

import dbus

NAME = "org.tarvelin.Tarvelin"
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(NAME, "/ClassObjects"), "org.tarvelin.ClassFactory")


def make(progid, interface, connection=bus):
    f = dbus.Interface(connection.get_object(NAME, "/ClassObjects"), "org.tarvelin.ClassFactory")
    path = f.CreateInstance(progid)
    obj = connection.get_object(NAME, path)
    return (dbus.Interface(obj, "org.tarvelin." + interface),
            dbus.Interface(obj, "org.tarvelin.Dispatch"))


def error_of(call):
    try:
        call()
    except dbus.DBusException as e:
        assert e.get_dbus_name() == "org.tarvelin.Error.HRESULT", e.get_dbus_name()
        return e.get_dbus_message()
    raise AssertionError("no error")


# Window handles: t from IMainWindow and IRibbonToolbar, u from IPropertyWindow.
mw, _ = make("Tarvelin.MainWindow", "IMainWindow")
pw, _ = make("Tarvelin.PropertyWindow", "IPropertyWindow")
rt, _ = make("Tarvelin.RibbonToolbar", "IRibbonToolbar")
for value, kind in ((mw.get_Window(), dbus.UInt64), (mw.get_ChildWindow(0), dbus.UInt64),
                    (pw.get_Window(), dbus.UInt32), (pw.get_PropGrdWindow(), dbus.UInt32),
                    (rt.get_Window(), dbus.UInt64)):
    assert isinstance(value, kind), (type(value), kind)

# A null object is "/", and "/" is refused as an argument.
chart, _ = make("Tarvelin.ApplicationChart", "IApplicationChart")
chart.DeleteAllCharts()
chart.Initialize2dChart(1)
assert chart.get_GraphCtrl3dObj(0) == dbus.ObjectPath("/")
assert error_of(lambda: pw.AddPropertyItem("g", "n", dbus.ObjectPath("/"), "d", 0)).startswith("0x80020005")

# The pane's bound.
assert error_of(lambda: chart.Initialize2dChart(2147483647)).startswith("0x80070057")
assert error_of(lambda: chart.Initialize3dChart(64)).startswith("0x80070057")
chart.DeleteAllCharts()

# Invoke: flags u; the result and the arguments after the call.
exp, exp_late = make("Tarvelin.Experiment", "IExperiment")
introspection = dbus.Interface(bus.get_object(NAME, exp.object_path),
                               "org.freedesktop.DBus.Introspectable").Introspect()
assert '<arg name="flags" type="u" direction="in"/>' in introspection
assert '<arg name="args" type="av" direction="out"/>' in introspection
dispid = exp_late.GetIDsOfNames("GetSelectedExperiment")
result, after = exp_late.Invoke(dispid, 1, dbus.Array(["before", dbus.Array([5], signature="i")], signature="v"))
assert after[0] == "" and list(after[1]) == [-1], after

# What a client's server does not do: it has no experiment list.
assert exp.GetSelectedExperiment("", [0]) == ("", [-1])

# A script's failure text comes with its HRESULT.
view, _ = make("Tarvelin.ApplicationView", "IApplicationView")
message = error_of(lambda: view.RunScriptEx("var x = ;", 2, ""))
assert message.startswith("0x80004005 ") and len(message) > 11, message

# What may wait: a call larger than 16 MiB is refused at once, and the
# program goes on serving.
assert error_of(lambda: exp.WriteToCSVLogFile("x" * (17 * 1024 * 1024))).startswith("0x8007000E")
assert exp.get_SimulationState() == 0

# A message box a member raises shows here too, and every client waits
# behind it: the other client's call gets no answer meanwhile.
doc, _ = make("Tarvelin.ApplicationDocument", "IApplicationDocument")
other = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)
other_exp, _ = make("Tarvelin.Experiment", "IExperiment", other)
threading.Thread(target=lambda: doc.OpenDocument("/nowhere/missing.tvl", timeout=60), daemon=True).start()
time.sleep(1)
waited = False
try:
    other_exp.get_SimulationState(timeout=3)
except dbus.DBusException as e:
    waited = e.get_dbus_name() == "org.freedesktop.DBus.Error.NoReply"
assert waited, "served while a message box was open"
print("docs ok")
sys.stdout.flush()
