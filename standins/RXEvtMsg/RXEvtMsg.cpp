// The message table of the product's event logs: the display names of its two logs, the
// names of the ten event categories and the texts of the events the product writes.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) const MESSAGE_TABLE_ENTRY MessageTable[] = {
    // Categories.
    {1, u"Firewall"},
    {2, u"Application Control"},
    {3, u"Device Control"},
    {4, u"Update"},
    {5, u"Policy"},
    {6, u"Service"},
    {7, u"Engine"},
    {8, u"Integrity Monitoring"},
    {9, u"Management Console"},
    {10, u"General"},
    // Display names of the logs.
    {256, u"Korvalenti Brindlex"},
    {257, u"Korvalenti Brindlex Integrity Monitoring"},
    // Events.
    {1023, u"The firewall drivers could not be updated, so the firewall's stream scanning was switched off."},
    {0, nullptr},
};
