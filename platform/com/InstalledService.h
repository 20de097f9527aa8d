#pragma once
// A service the program installs at start-up behind an interface, for code
// that must not know who implements it. Get() is never null: until something
// is installed, and after null is installed, it is a Fallback made on first
// use (the implementation that does nothing or fails). Not owned.
//
// Each user names its own Fallback (a class of its source file), so every
// service has a pointer of its own. The pointer is constant-initialised: a
// service may be installed by a static initialiser of another file.

template <class Interface, class Fallback>
class CInstalledService {
public:
    static Interface& Get()
    {
        static Fallback fallback{};
        return s_pInstalled ? *s_pInstalled : fallback;
    }
    static void Set(Interface* service) { s_pInstalled = service; }

private:
    static inline Interface* s_pInstalled = nullptr;
};
