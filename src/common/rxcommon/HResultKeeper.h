// Remembers the first failing result code of a sequence of steps: while no step failed, the
// recorded code is the last one set; after the first failure it stays that failure.
#pragma once

#include <windows.h>

class CHResultKeeper
{
public:
    explicit CHResultKeeper(HRESULT initial) : m_hrCurrent(initial), m_hrRecorded(initial) {}

    CHResultKeeper& Set(HRESULT hr)
    {
        m_hrCurrent = hr;
        if (m_hrRecorded >= 0)
            m_hrRecorded = hr;
        return *this;
    }

    HRESULT Get() const { return m_hrRecorded; }

private:
    HRESULT m_hrCurrent;
    HRESULT m_hrRecorded;
};
