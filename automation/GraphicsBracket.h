#pragma once
// The graphics bracket of a client on the bus. A program in this process
// makes the view's context current with BeginGraphicsCommands and draws
// before it returns to the event loop. A client in another process makes
// one call at a time, and the event loop runs between them: the view's own
// frames would make their context current and draw into display lists the
// client left open. So a client's OpenGL calls act only between its own
// BeginGraphicsCommands and EndGraphicsCommands; meanwhile the view draws no
// frame, and each call makes the view's context current again. One client
// holds the bracket at a time; it ends with the client's EndGraphicsCommands,
// with the view, or when the client leaves the bus.

class CTarvelinView;

namespace tvauto {

// Opens the calling client's bracket on the view; false when another client
// holds one.
bool OpenRemoteGraphicsBracket(CTarvelinView& view);
// Closes the calling client's bracket; false when it holds none.
bool CloseRemoteGraphicsBracket();
// The view of the calling client's bracket (null when it holds none); its
// context is made current.
CTarvelinView* RemoteGraphicsView();
// Whether the calling client holds the bracket (its view's context made current).
bool RemoteGraphicsCallAllowed();

} // namespace tvauto
