#pragma once
// A display list that a view owns. When m_bSaveState is set, whoever calls
// the list saves the matrix and every attribute group around the call.

class CGLDisplayList {
public:
    CGLDisplayList() = default;
    // Deletes the list; the owner makes its context current first.
    ~CGLDisplayList();
    CGLDisplayList(const CGLDisplayList&) = delete;
    CGLDisplayList& operator=(const CGLDisplayList&) = delete;

    // Forgets the id without deleting it (the context that held it is gone).
    void Forget() { m_nListId = 0; }

    unsigned int m_bSaveState = 0;
    unsigned int m_nListId = 0;
};
