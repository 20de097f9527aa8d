"""An outside program driving the running program over the bus, as a user's
script would: objects by ProgID and by CLSID, typed members and Invoke,
documents opened, made and closed, the document's switches, status lines,
and a run started, watched and stopped through the experiment object.

    scenario.py <saved document with the polygon-crystal experiment>

Exits with 0 and prints "scenario ok" when every step behaved."""

import os
import sys

import dbus

from busclient import NAME, bus, csv_lines, factory, typed, wait_until

def fails_with(call, hresult):
    try:
        call()
    except dbus.DBusException as e:
        assert e.get_dbus_name() == "org.tarvelin.Error.HRESULT", e.get_dbus_name()
        assert e.get_dbus_message().startswith(hresult), e.get_dbus_message()
        return
    raise AssertionError("no error")


document = sys.argv[1]

doc_path = factory.CreateInstance("Tarvelin.ApplicationDocument")
doc = typed(doc_path, "IApplicationDocument")
mw_path = factory.CreateInstance("{005FD9DA-A89C-4D58-9F17-F1CAA02484F9}")
mw = typed(mw_path, "IMainWindow")
exp_path = factory.CreateInstance("Tarvelin.Experiment.1")
exp = typed(exp_path, "IExperiment")

# Documents: make a new one and close it, open the saved one (the program
# was started with it: its window becomes the active one again).
doc.LaunchNewDocument()
made = mw.get_ChildWindow(0)
doc.CloseActiveDocument()
assert wait_until(lambda: mw.get_ChildWindow(0) != made)  # the close is posted
doc.OpenDocument(document)

# Switches on and off, read back; typed and late bound agree.
for value in (1, 0, 1):
    doc.put_DisplayExpParamStatus(value)
    assert doc.get_DisplayExpParamStatus() == value
generic = dbus.Interface(bus.get_object(NAME, doc_path), "org.tarvelin.Dispatch")
dispid = generic.GetIDsOfNames("VisualizationMode3D")
generic.Invoke(dispid, 4, [dbus.Int32(2)])
assert doc.get_VisualizationMode3D() == 2
assert generic.Invoke(dispid, 2, dbus.Array([], signature="v"))[0] == 2
doc.put_LogToCSVFileStatus(1)
doc.put_DisplayRealTimeGraphStatus(0)

# Add-in settings through the document; the value comes back.
doc.SetAddinSettingsAsString("Probe", "Key", "value 1")
assert doc.GetAddinSettingsAsString("Probe", "Key", "") == "value 1"
assert doc.GetAddinSettingsAsString("Probe", "Missing", "kept") == "kept"

# Status lines: sent, so shown once the call returns.
mw.AddOperationStatus("status from outside", 0)
mw.AddErrorStatus("error from outside", 0)
mw.AddResultStatus("result from outside", 1)
mw.SetStatusbarMessage("pane from outside", 0)
window = mw.get_Window()
assert window != 0

# The experiment selected for the opened document, then a run.
name, session = exp.GetSelectedExperiment("", [0])
assert list(session) == [-1], session
fails_with(lambda: exp.AddExperiment(0, "Outside experiment") or exp.AddExperiment(0, "Outside experiment"),
           "0x80004005")
assert exp.get_SimulationState() == 0
exp.StartSimulation()
assert exp.get_SimulationState() == 1
csv = os.path.splitext(document)[0] + ".csv"
assert wait_until(lambda: csv_lines(csv) > 2), csv_lines(csv)  # the header and two points
exp.StopSimulation()
assert wait_until(lambda: exp.get_SimulationState() == 0)
with open(csv, "rb") as f:
    lines = f.read().split(b"\r\n")
assert lines[0].startswith(b"X,Y,Z,OrgDist"), lines[0]
assert len(lines) > 2, len(lines)

# Released objects are gone.
for path in (doc_path, mw_path, exp_path):
    dbus.Interface(bus.get_object(NAME, path, introspect=False), "org.tarvelin.Dispatch").Release()
try:
    bus.get_object(NAME, exp_path, introspect=False).get_SimulationState(dbus_interface="org.tarvelin.IExperiment")
    raise AssertionError("released object answered")
except dbus.DBusException as e:
    assert e.get_dbus_name() == "org.freedesktop.DBus.Error.UnknownObject", e.get_dbus_name()
print("scenario ok", name)
