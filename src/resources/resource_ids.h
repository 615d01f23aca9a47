/* Numbers of the program's resources and dialog controls. Included by vorla.rc (windres, and the
   table generator of the Linux build) and by C++ code, so it holds #define lines only. */
#ifndef VORLA_RESOURCE_IDS_H
#define VORLA_RESOURCE_IDS_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* Icon */
#define IDI_VORLA 100

/* String table */
#define IDS_DESCRIPTION 1
#define IDS_PASSWORD_KEY 1000
#define IDS_SETTINGS_FILE 1001
#define IDS_SETTINGS_SECTION 1007

/* The setup dialog */
#define IDD_SETUP 2003
#define IDC_DENSITY_BOX 102
#define IDC_TYPE_BOX 103
#define IDC_NUMPTS_BOX 104
#define IDC_SET_PASSWORD 109
#define IDC_PASSWORD_PROTECTED 108
#define IDC_WWW 3
#define IDC_DELAY_BOX 1005
#define IDC_TWEAK_BOX 1006
#define IDC_DENSITY_SLIDER 1007
#define IDC_TYPE_SLIDER 1008
#define IDC_DELAY_SLIDER 1009
#define IDC_NUMPTS_SLIDER 1010
#define IDC_TWEAK_SLIDER 1011
#define IDC_RAMP 1012
#define IDC_FADE 1013
#define IDC_RANDOM 1014
#define IDC_SMOOTH 1016
#define IDC_COARSE 1017
#define IDC_SHIFTED 1018
#define IDC_PRESET_LIST 1019
#define IDC_SAVE_PRESET 1021
#define IDC_DISPLAY_NOTE 1022
#define IDC_DELETE_PRESET 1023

/* The web-links dialog (named WWWLINKS) */
#define IDC_LINK_HOME 1018
#define IDC_LINK_UPDATES 1019
#define IDC_LINK_DOWNLOAD 1020
#define IDC_LINK_FAQ 1021

#endif
