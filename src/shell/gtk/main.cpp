#include "lib/run_app.h"

int main() { qs::run_app(); }
