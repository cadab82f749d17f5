/* vel demo: the cursor is on printf. Esc closes the help window. */
#include <stdio.h>
#include <string.h>

int main(void) {
    char name[32];
    strcpy(name, "world");
    printf("hello, %s\n", name);
    return 0;
}
