// Fennrake III: the entry.
#include "app/startup.h"

int main() { return RunFennrake(); }
