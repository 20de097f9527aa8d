#pragma once
// Command ids of the ribbon, the menus and the accelerators. The values are
// fixed: add-ins, automation clients and the ribbon description refer to them.

// Document and application commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PAGE_SETUP = 57605;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE4 = 57619;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;

// Bars and status bar.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_RIBBON = 307;
constexpr int AFX_IDW_RIBBON_BAR = 59398;
constexpr int AFX_IDW_STATUS_BAR = 59393;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_STATUSBAR_PANE1 = 120;
constexpr int ID_STATUSBAR_PANE2 = 121;
constexpr int ID_VIEW_NAVIGATION = 185;
constexpr int ID_CAPTION_BAR = 221;

// Panes and frame commands.
constexpr int ID_WINDOW_MANAGER = 131;
constexpr int ID_VIEW_EXPERIMENTWND = 133;
constexpr int ID_VIEW_FILESETTINGSWND = 134;
constexpr int ID_VIEW_OUTPUTWND = 149;
constexpr int ID_VIEW_PROPERTIESWND = 150;
constexpr int ID_VIEW_NOTESWND = 251;
constexpr int ID_VIEW_CAPTION_BAR = 221;
constexpr int ID_VIEW_EXPERIMENT = 32863;
constexpr int ID_VIEW_FILE_SETTINGS = 32864;
constexpr int ID_CHECK_EXPERIMENT_NOTES = 32870;
constexpr int ID_CHECK_FULL_SCREEN = 32789;
constexpr int ID_TOOLS_OPTIONS = 220;
constexpr int ID_CHECK_LOAD_LAST_OPENED_FILE = 32822;
constexpr int ID_BUTTON_RECORDING_SETTINGS = 32816;
constexpr int ID_BUTTON_ADDIN_WIZARD = 32817;
constexpr int ID_BUTTON_APP_SETTINGS = 32834;
constexpr int ID_BUTTON_APP_SETTINGS_BUILTIN = 32868;
constexpr int ID_BUTTON_HELP_TOPICS = 32873;
constexpr int ID_BUTTON_HELP_FEEDBACK = 32874;
constexpr int ID_BUTTON_HELP_CONTACT = 32875;
constexpr int ID_BUTTON_HELP_REGISTER = 32876;
constexpr int ID_BUTTON_HELP_ABOUT = 32877;

// Visual styles.
constexpr int ID_VIEW_APPLOOK_WIN_2000 = 205;
constexpr int ID_VIEW_APPLOOK_OFF_XP = 206;
constexpr int ID_VIEW_APPLOOK_WIN_XP = 207;
constexpr int ID_VIEW_APPLOOK_OFF_2003 = 208;
constexpr int ID_VIEW_APPLOOK_VS_2005 = 209;
constexpr int ID_VIEW_APPLOOK_VS_2008 = 210;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
constexpr int ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
constexpr int ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
constexpr int ID_VIEW_APPLOOK_WINDOWS_7 = 219;

// Simulation view commands.
constexpr int ID_2D_VIEW = 32772;
constexpr int ID_3D_VIEW = 32773;
constexpr int ID_BUTTON_POLYGON_CRYSTAL_MODE = 32776;
constexpr int ID_BUTTON_FERRO_FLUID = 32777;
constexpr int ID_BUTTON_ELECTRO_FLUID = 32778;
constexpr int ID_BUTTON_THIN_FILM = 32779;
constexpr int ID_BUTTON_VISUALIZATION_MODEL = 32780;
constexpr int ID_BUTTON_WIRE_FRAME = 32781;
constexpr int ID_BUTTON_SOLID_OBJECT = 32782;
constexpr int ID_BUTTON_START_SIMULATION = 32783;
constexpr int ID_BUTTON_STOP_SIMULATION = 32788;
constexpr int ID_BUTTON_SELECT_SURFACE_GEOMETRY = 32792;
constexpr int ID_BUTTON_GEOMETRY_SPHERE = 32793;
constexpr int ID_BUTTON_GEOMETRY_ELIPTICAL = 32794;
constexpr int ID_BUTTON_GEOMETRY_CUBIC = 32795;
constexpr int ID_BUTTON_GEOMETRY_HEXAGONAL = 32796;
constexpr int ID_BUTTON_GEOMETRY_OCTOGONAL = 32797;
constexpr int ID_BUTTON_CRYSTAL_MODE_PROPERTIES = 32798;
constexpr int ID_BUTTON_GEOMETRY_PROPERTIES = 32799;
constexpr int ID_BUTTON_VIEW = 32806;
constexpr int ID_BUTTON_2D_VIEW = 32807;
constexpr int ID_BUTTON_3D_VIEW = 32808;
constexpr int ID_BUTTON_GEOMETRY_CYLENDRICAL = 32818;
constexpr int ID_COMBO_SELECT_EXPERIMENT = 32819;
constexpr int ID_CHECK_TRACE_PATH = 32820;
constexpr int ID_CHECK_DISPLAY_EXPERIMENTAL_PARAMS = 32821;
constexpr int ID_BUTTON_POINTS = 32823;
constexpr int ID_BUTTON_SILHOUETTE = 32824;
constexpr int ID_TOGGLE_TRACE_PATH = 32825;
constexpr int ID_BUTTON_LIGHT_SOURCE_PROPERTIES = 32826;
constexpr int ID_CHECK_LOG_SIMULATION_RESULTS = 32827;
constexpr int ID_CHECK_DISPALY_GRAPH_IN_REAL_TIME = 32828;
constexpr int ID_CHECK_RECORD_SIMULATION = 32829;
constexpr int ID_CHECK_DISTANCE_REFRCATIVE_INDEX = 32830;
constexpr int ID_CHECK_DISTANCE_PERMEABILITY = 32831;
constexpr int ID_CHECK_DISTANCE_XYZ_PLANE_ANGLE = 32832;
constexpr int ID_CHECK_DISTANCE_XY_ANGLE = 32833;
constexpr int ID_COMBO_SCRIPT_LIST = 32858;
constexpr int ID_BUTTON_RUN_SCRIPT = 32859;
constexpr int ID_BUTTON_MANAGE_SCRIPT = 32861;

// Commands of the add-ins' ribbon controls; ids above the range are handed
// out but never routed to an add-in.
constexpr int ID_ADDIN_COMMAND_FIRST = 2024;
constexpr int ID_ADDIN_COMMAND_LAST = 11024;
