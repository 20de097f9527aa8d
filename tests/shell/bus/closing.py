"""A client of a program the bus started: a document made and closed over the
bus, a saved one opened, edited and run, a new one made, and both left open
when the client lets go, so that the program closes them itself as it ends.

    closing.py <saved document with the polygon-crystal experiment>

Exits with 0 and prints "closing ok" when every step behaved."""

import os
import sys

import dbus

from busclient import NAME, bus, csv_lines, factory, typed, wait_until

document = sys.argv[1]
doc_path = factory.CreateInstance("Tarvelin.ApplicationDocument")
exp_path = factory.CreateInstance("Tarvelin.Experiment.1")
mw_path = factory.CreateInstance("Tarvelin.MainWindow")
doc = typed(doc_path, "IApplicationDocument")
exp = typed(exp_path, "IExperiment")
mw = typed(mw_path, "IMainWindow")

doc.LaunchNewDocument()
made = mw.get_ChildWindow(0)
doc.CloseActiveDocument()
assert wait_until(lambda: mw.get_ChildWindow(0) != made)  # the close is posted

doc.OpenDocument(document)
doc.put_LogToCSVFileStatus(1)
doc.put_DisplayRealTimeGraphStatus(1)
doc.put_DisplayExpParamStatus(1)
exp.StartSimulation()
assert exp.get_SimulationState() == 1
csv = os.path.splitext(document)[0] + ".csv"
assert wait_until(lambda: csv_lines(csv) > 2), csv_lines(csv)  # the header and two points
exp.StopSimulation()
assert wait_until(lambda: exp.get_SimulationState() == 0)
doc.LaunchNewDocument()

for path in (doc_path, exp_path, mw_path):
    dbus.Interface(bus.get_object(NAME, path, introspect=False), "org.tarvelin.Dispatch").Release()
print("closing ok")
