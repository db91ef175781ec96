// kvcomm.exe: the product's common communication service. It only starts, runs and stops,
// with the behaviours every service stand-in shares.
#include "service_program.h"

int main()
{
    return standin::ServiceProgram(STANDIN_FILE_NAME).Run(standin::ServiceProgram::UntilStopped);
}
