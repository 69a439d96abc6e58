// The program's entry point; everything else lives in the app library.
#include "app/start/program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv);
}
