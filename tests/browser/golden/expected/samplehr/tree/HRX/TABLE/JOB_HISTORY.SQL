CREATE TABLE JOB_HISTORY
(
    EMPLOYEE_ID                    NUMBER(6,0),
    START_DATE                     DATE,
    END_DATE                       DATE,
    JOB_ID                         VARCHAR2(10),
    DEPARTMENT_ID                  NUMBER(4,0),
    CONSTRAINT JHIST_DATE_INTERVAL CHECK (end_date > start_date),
    CONSTRAINT JHIST_DEPT_FK FOREIGN KEY (DEPARTMENT_ID) REFERENCES DEPARTMENTS (DEPARTMENT_ID),
    CONSTRAINT JHIST_EMPLOYEE_NN CHECK ("EMPLOYEE_ID" IS NOT NULL),
    CONSTRAINT JHIST_EMP_FK FOREIGN KEY (EMPLOYEE_ID) REFERENCES EMPLOYEES (EMPLOYEE_ID),
    CONSTRAINT JHIST_EMP_ID_ST_DATE_PK PRIMARY KEY (EMPLOYEE_ID, START_DATE) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING,
    CONSTRAINT JHIST_END_DATE_NN CHECK ("END_DATE" IS NOT NULL),
    CONSTRAINT JHIST_JOB_FK FOREIGN KEY (JOB_ID) REFERENCES JOBS (JOB_ID),
    CONSTRAINT JHIST_JOB_NN CHECK ("JOB_ID" IS NOT NULL),
    CONSTRAINT JHIST_START_DATE_NN CHECK ("START_DATE" IS NOT NULL)
)
PCTFREE 10
PCTUSED 40
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
NOCACHE
LOGGING
/
COMMENT ON TABLE JOB_HISTORY IS 'Table that stores job history of the employees. If an employee 
changes departments within the job or changes jobs within the department, 
new rows get inserted into this table with old job information of the 
employee. Contains a complex primary key: employee_id+start_date.
References with jobs, employees, and departments tables.'
/
COMMENT ON COLUMN JOB_HISTORY.EMPLOYEE_ID IS 'A not null column in the complex primary key employee_id+start_date. 
Foreign key to employee_id column of the employee table'
/
COMMENT ON COLUMN JOB_HISTORY.START_DATE IS 'A not null column in the complex primary key employee_id+start_date. 
Must be less than the end_date of the job_history table. (enforced by 
constraint jhist_date_interval)'
/
COMMENT ON COLUMN JOB_HISTORY.END_DATE IS 'Last day of the employee in this job role. A not null column. Must be 
greater than the start_date of the job_history table. 
(enforced by constraint jhist_date_interval)'
/
COMMENT ON COLUMN JOB_HISTORY.JOB_ID IS 'Job role in which the employee worked in the past; foreign key to 
job_id column in the jobs table. A not null column.'
/
COMMENT ON COLUMN JOB_HISTORY.DEPARTMENT_ID IS 'Department id in which the employee worked in the past; foreign key to department_id column in the departments table'
/
INSERT INTO JOB_HISTORY values(102,to_date('2011/01/13 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2016/07/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',60)
/
INSERT INTO JOB_HISTORY values(101,to_date('2007/09/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2011/10/27 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AC_ACCOUNT',110)
/
INSERT INTO JOB_HISTORY values(101,to_date('2011/10/28 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2015/03/15 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AC_MGR',110)
/
INSERT INTO JOB_HISTORY values(201,to_date('2014/02/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2017/12/19 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'MK_REP',20)
/
INSERT INTO JOB_HISTORY values(114,to_date('2016/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2017/12/31 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',50)
/
INSERT INTO JOB_HISTORY values(122,to_date('2017/01/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2017/12/31 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',50)
/
INSERT INTO JOB_HISTORY values(200,to_date('2005/09/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2011/06/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AD_ASST',90)
/
INSERT INTO JOB_HISTORY values(176,to_date('2016/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2016/12/31 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',80)
/
INSERT INTO JOB_HISTORY values(176,to_date('2017/01/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2017/12/31 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',80)
/
INSERT INTO JOB_HISTORY values(200,to_date('2012/07/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
to_date('2016/12/31 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AC_ACCOUNT',90)
/
CREATE INDEX JHIST_DEPARTMENT_IX
ON JOB_HISTORY
(DEPARTMENT_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX JHIST_EMPLOYEE_IX
ON JOB_HISTORY
(EMPLOYEE_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX JHIST_JOB_IX
ON JOB_HISTORY
(JOB_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
