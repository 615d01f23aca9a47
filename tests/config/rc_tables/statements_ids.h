/* Numbers of the generator's test script. */
#ifndef STATEMENTS_IDS_H
#define STATEMENTS_IDS_H
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDI_SOMETHING 1
#define IDS_QUOTED 8
#define IDD_PLAIN 300
#define IDD_STYLED 0x12d
#endif
