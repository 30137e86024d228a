// q7server: the entry point.
#include "app/ServerProgram.h"

int main(int argc, char** argv) { return app::RunServerProgram(argc, argv); }
