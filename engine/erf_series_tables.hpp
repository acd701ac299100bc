// Coefficient tables of the error-function family (LOAD_CONST tables A, B, E).
// They are loaded and written to the parameter dump; no computation reads them.
#pragma once

namespace tarv {

extern const double kErfTableA[21];
extern const double kErfTableB[44];
extern const double kErfTableE[44];

}  // namespace tarv
