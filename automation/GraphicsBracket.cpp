#include "automation/GraphicsBracket.h"

#include "core/view/TarvelinView.h"
#include "platform/com/CallContext.h"

#include <QPointer>
#include <QString>

namespace tvauto {

namespace {

struct Bracket {
    QString caller;
    QPointer<CTarvelinView> view;
};

void Release(Bracket& b);

Bracket& Open()
{
    static Bracket bracket;
    // A client that leaves the bus inside its bracket leaves the view free.
    static const int handler = tvcom::AddRemoteCallerGoneHandler([](const QString& caller) {
        if (bracket.view && bracket.caller == caller)
            Release(bracket);
    });
    (void)handler;
    return bracket;
}

QString Caller()
{
    return tvcom::RemoteCaller();
}

bool HeldByCaller()
{
    const Bracket& b = Open();
    return b.view && b.caller == Caller();
}

void Release(Bracket& b)
{
    if (b.view) {
        if (b.view->IsContextCurrent())
            b.view->ReleaseContext();
        b.view->HoldPainting(false);
    }
    b.view = nullptr;
    b.caller.clear();
}

} // namespace

bool OpenRemoteGraphicsBracket(CTarvelinView& view)
{
    Bracket& b = Open();
    if (b.view && b.caller != Caller())
        return false;
    if (b.view && b.view != &view)
        Release(b);
    b.view = &view;
    b.caller = Caller();
    view.HoldPainting(true);
    view.MakeContextCurrent();
    return true;
}

bool CloseRemoteGraphicsBracket()
{
    if (!HeldByCaller())
        return false;
    Release(Open());
    return true;
}

CTarvelinView* RemoteGraphicsView()
{
    if (!HeldByCaller())
        return nullptr;
    CTarvelinView* view = Open().view;
    if (!view->IsContextCurrent())
        view->MakeContextCurrent();
    return view;
}

bool RemoteGraphicsCallAllowed()
{
    CTarvelinView* view = RemoteGraphicsView();
    return view && view->IsContextCurrent();
}

} // namespace tvauto
