// The calculating operations of the distance service: routes, straight
// lines, areas and one-way distances.  Each returns 0 on success; the empty-
// list and working-memory failures also return 0 with the last error set; an
// exchange or reading failure returns -1; a service result other than "0" is
// returned as its value.
#ifndef KOLVARIN_DISTANCE_CALCULATIONS_H_
#define KOLVARIN_DISTANCE_CALCULATIONS_H_

#include <vector>

#include "kolvarin.h"
#include "pipeline/operation.h"

namespace kolvarin::distance {

int CalcRoute();
int CalcOptRoute();
int CalcStraightLine();
int CalcArea();
int CalcArea2();
int CalcArea3();
int CalcOneWay();
int CalcOneWay2();
int CalcOneWay3();
int CalcOneWay4();

// Toll section `section` of destination `destination` of the last fourth-
// generation one-way calculation: 1 when it exists (copied into out unless
// out is null), else 0.  Never sets the last error.
int GetCOW4Trd(Trd* out, int destination, int section);

// The descriptions of the calculations.
std::vector<const pipeline::Operation*> Operations();

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_CALCULATIONS_H_
