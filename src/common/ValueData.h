// Upload-queue commands: three codes say what to do (type), on which table (sub type) and, for
// queries, which kind of query (selector); ValueDataT adds the payload the command needs.
#pragma once

#include "IValueData.h"

#include <windows.h>

namespace RX::DataTypes
{
class ValueData : public RX::Interface::IValueData
{
public:
    ValueData(DWORD type, DWORD subType, DWORD selector) : m_dwType(type), m_dwSubType(subType), m_dwSelector(selector)
    {
    }
    ValueData(const ValueData&) = default;

    ValueData* Clone() override { return CloneOf(*this); }
    void Release() override { delete this; }

    DWORD GetType() const { return m_dwType; }
    DWORD GetSubType() const { return m_dwSubType; }
    DWORD GetSelector() const { return m_dwSelector; }

private:
    DWORD m_dwType;
    DWORD m_dwSubType;
    DWORD m_dwSelector;
};

// A command whose codes are fixed by its class; the receiver casts to exactly the instance it
// expects and reads or fills the payload.
template <class T, DWORD Type, DWORD SubType, DWORD Selector> class ValueDataT : public ValueData
{
public:
    explicit ValueDataT(const T& data) : ValueData(Type, SubType, Selector), m_Data(data) {}
    ValueDataT(const ValueDataT&) = default;

    ValueDataT* Clone() override { return CloneOf(*this); }

    T& GetData() { return m_Data; }
    const T& GetData() const { return m_Data; }

private:
    T m_Data;
};
} // namespace RX::DataTypes
