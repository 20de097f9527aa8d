"""A client of a program the bus started: a document made and closed over the
bus, a saved one opened, edited and run, a new one made, and both left open
when the client lets go, so that the program closes them itself as it ends.

    closing.py <saved document with the polygon-crystal experiment>

Exits with 0 and prints "closing ok" when every step behaved."""

import sys
import time

import dbus

NAME = "org.tarvelin.Tarvelin"
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object(NAME, "/ClassObjects"), "org.tarvelin.ClassFactory")


def typed(path, interface):
    return dbus.Interface(bus.get_object(NAME, path), "org.tarvelin." + interface)


document = sys.argv[1]
doc_path = factory.CreateInstance("Tarvelin.ApplicationDocument")
exp_path = factory.CreateInstance("Tarvelin.Experiment.1")
doc = typed(doc_path, "IApplicationDocument")
exp = typed(exp_path, "IExperiment")

doc.LaunchNewDocument()
doc.CloseActiveDocument()
time.sleep(0.5)  # the close is posted

doc.OpenDocument(document)
doc.put_LogToCSVFileStatus(1)
doc.put_DisplayRealTimeGraphStatus(1)
doc.put_DisplayExpParamStatus(1)
exp.StartSimulation()
assert exp.get_SimulationState() == 1
time.sleep(1.0)
exp.StopSimulation()
for _ in range(100):
    if exp.get_SimulationState() == 0:
        break
    time.sleep(0.1)
assert exp.get_SimulationState() == 0
doc.LaunchNewDocument()

for path in (doc_path, exp_path):
    dbus.Interface(bus.get_object(NAME, path, introspect=False), "org.tarvelin.Dispatch").Release()
print("closing ok")
