// The functions the layer's static initialisers call at every program's start (the
// registrations of schemas, hooks and handlers) are marked WINSIM_AT_START, which places their
// code beside the initialisers': a start then reads them from the one or two pages it reads
// for the initialisers anyway, instead of a page of its own for each of them.
#pragma once

#define WINSIM_AT_START __attribute__((section(".text.startup")))
