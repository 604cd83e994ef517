#pragma once
// A symbol array as text, one symbol a line in array order, for golden comparisons:
//   <index> <kind> t=<tick> l=<length> [note fields]
// note fields: n=<display note>[(<event note> when it differs)] st=u|d, then when present
//   tie=<previous>,<next>   indices of the tie neighbours ('-' for none)
//   grp=<previous>,<next>   indices of the beam-group neighbours
//   acc=#|b|nat             an accidental that is shown; (#) one the key or the measure accounts for
//   bare                    a chord or group member without its own stem and flag
//   other                   the head on the other side of the stem
//   3                       a triplet
//   slur=<index>            the note where a slur to this one starts
// rests show st=<stem> when it is not 0 (the drum voices).
#include <string>

class CScoreItemArray;

std::string DumpSymbols(const CScoreItemArray& array);
